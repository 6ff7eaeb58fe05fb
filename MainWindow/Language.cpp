#include "Language.h"

namespace {

struct Entry
{
    int id;
    const char* source;
};

const Entry kEntries[] = {
    {1, QT_TRANSLATE_NOOP("Language", "Note")},
    {2, QT_TRANSLATE_NOOP("Language", "OK")},
    {3, QT_TRANSLATE_NOOP("Language", "Cancel")},
    {10, QT_TRANSLATE_NOOP("Language", "Player Connect")},
    {11, QT_TRANSLATE_NOOP("Language", "Play Network Stream")},
    {12, QT_TRANSLATE_NOOP("Language", "About Us")},
    {13, QT_TRANSLATE_NOOP("Language", "Version Check")},
    {15, QT_TRANSLATE_NOOP("Language", "Download Video")},
    {16, QT_TRANSLATE_NOOP("Language", "Setting Network")},
    {18, QT_TRANSLATE_NOOP("Language", "ZrSetting Network")},
    {17, QT_TRANSLATE_NOOP("Language", "Others")},
    {100, QT_TRANSLATE_NOOP("Language", "DownLoad Deny")},
    {101, QT_TRANSLATE_NOOP("Language", "Create Task")},
    {102, QT_TRANSLATE_NOOP("Language", "Pause")},
    {103, QT_TRANSLATE_NOOP("Language", "Continue")},
    {104, QT_TRANSLATE_NOOP("Language", "Download")},
    {105, QT_TRANSLATE_NOOP("Language", "Play")},
    {106, QT_TRANSLATE_NOOP("Language", "Failed")},
    {109, QT_TRANSLATE_NOOP("Language", "Save Path")},
    {110, QT_TRANSLATE_NOOP("Language", "Already add")},
    {111, QT_TRANSLATE_NOOP("Language", "Open current directory")},
    {112, QT_TRANSLATE_NOOP("Language", "Delete current row")},
    {113, QT_TRANSLATE_NOOP("Language", "Add video to list")},
    {114, QT_TRANSLATE_NOOP("Language", "Add Folder")},
    {115, QT_TRANSLATE_NOOP("Language", "Clear list")},
    {117, QT_TRANSLATE_NOOP("Language", "Free Scale")},
    {118, QT_TRANSLATE_NOOP("Language", "Origin Size")},
    {119, QT_TRANSLATE_NOOP("Language", "Open File")},
    {120, QT_TRANSLATE_NOOP("Language", "Play Previous")},
    {121, QT_TRANSLATE_NOOP("Language", "Play Next")},
    {122, QT_TRANSLATE_NOOP("Language", "Play Network Stream")},
    {124, QT_TRANSLATE_NOOP("Language", "Frame Size")},
    {125, QT_TRANSLATE_NOOP("Language", "Default Sort")},
    {126, QT_TRANSLATE_NOOP("Language", "Name Sort")},
    {127, QT_TRANSLATE_NOOP("Language", "Single Mode")},
    {128, QT_TRANSLATE_NOOP("Language", "Sequentail Mode")},
    {130, QT_TRANSLATE_NOOP("Language", "Delete")},
    {137, QT_TRANSLATE_NOOP("Language", "Download Video")},
    {138, QT_TRANSLATE_NOOP("Language", "connected")},
    {139, QT_TRANSLATE_NOOP("Language", "disconnected")},
    {140, QT_TRANSLATE_NOOP("Language", "ping ...")},
    {141, QT_TRANSLATE_NOOP("Language", "Wait")},
    {200, QT_TRANSLATE_NOOP("Language", "Are you sure you want to delete this course ?")},
    {202, QT_TRANSLATE_NOOP("Language", "Already Newest Version")},
    {204, QT_TRANSLATE_NOOP("Language", "Menu")},
};

} // namespace

Language::Language()
{
    for (const Entry& entry : kEntries)
        m_texts.insert(entry.id, tr(entry.source));
}

QString Language::text(int id) const
{
    return m_texts.value(id);
}
