#include "UserData.h"

#include "GetStudentList.h"
#include "NetMgr.h"
#include "StudentData.h"

UserData::UserData(QObject* parent)
    : QObject(parent)
{
}

StudentData* UserData::find_student(const QString& user_name) const
{
    for (StudentData* student : students) {
        if (student->user_name == user_name)
            return student;
    }
    return nullptr;
}

// A replaced record no longer reports: its library may still arrive, but the account that the
// windows look up by name is the new one.
void UserData::add_student(StudentData* data)
{
    StudentData* old = find_student(data->user_name);
    if (old) {
        data->tree_widget = old->tree_widget;
        students.removeOne(old);
        disconnect(old, &StudentData::sg_okay, this, &UserData::sg_student);
    }
    students.append(data);
    connect(data, &StudentData::sg_okay, this, &UserData::sg_student);
    slot_get_list(data, old != nullptr);
}

void UserData::slot_get_list(StudentData* data, bool update)
{
    NetMgr::instance()->create<GetStudentList>()->start(data, update);
}
