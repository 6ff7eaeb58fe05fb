// Writes the media fuzz target's seed corpus: clips of a few tiny frames in each container the
// fixture generator makes, with picture and sound, picture alone and sound alone.
//   usage: zr_make_media_seeds FOLDER
#include "MediaFixtures.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using zr::fixtures::ClipSpec;
using zr::fixtures::Container;

ClipSpec tiny(Container container)
{
    ClipSpec spec;
    spec.container = container;
    spec.width = 48;
    spec.height = 32;
    spec.seconds = 0.2;
    spec.gop = 2;
    spec.sampleRate = 16000;
    spec.channels = 1;
    return spec;
}

ClipSpec pictureOnly(Container container)
{
    ClipSpec spec = tiny(container);
    spec.audio = false;
    return spec;
}

ClipSpec soundOnly(Container container)
{
    ClipSpec spec = tiny(container);
    spec.video = false;
    return spec;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        ClipSpec spec;
    } clips[] = {
        {"clip.mp4", tiny(Container::Mp4)},
        {"clip.mkv", tiny(Container::Mkv)},
        {"clip.avi", tiny(Container::Avi)},
        {"clip.ts", tiny(Container::Ts)},
        {"picture-only.mp4", pictureOnly(Container::Mp4)},
        {"sound-only.mkv", soundOnly(Container::Mkv)},
    };
    for (const auto& clip : clips) {
        std::string error;
        if (!zr::fixtures::writeClip((folder / clip.name).string(), clip.spec, &error)) {
            std::fprintf(stderr, "media seeds: %s: %s\n", clip.name, error.c_str());
            return 1;
        }
    }
    return 0;
}
