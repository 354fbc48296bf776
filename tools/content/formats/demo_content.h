#pragma once
// The demo content set: every file the boot reads, built from nothing, and the
// two seeds of an offline first start.
#include <string>
#include <vector>

#include "tools/content/formats/ChartWriter.h"

namespace vesk {
namespace content {

// The stages of the set: their pack, chart names and chart.
struct DemoStage {
    std::string pack;      // the stage zip is "<pack>.zip"
    std::string chart[3];  // "<chart>.dat" in the zip, one per difficulty
    ChartDesc desc;        // the chart of every difficulty (marks of every kind)
    // The staff-roll stage: its marks name the staff, and "begin_ver%d.dat" holds its scenery.
    bool staffRoll = false;
    ChartDesc background;
};
std::vector<DemoStage> demoStages();

// The options of `demo`: the command that runs vesk-oggsynth (a shell prefix,
// so that an emulator can stand before it) and the font file.
struct DemoOptions {
    std::string oggsynth;
    std::string font;
    // The game server's base in "setting.cfg" and the version file.
    std::string serverUrl = "http://127.0.0.1:18080/";
    // When set: the loopback server's content folder (replies and the packs, dates agreeing with the
    // version file) and, in its "newer" folder, the same with a newer "skin.pak".
    std::string serverDir;
};

// The date of every pack in the version file of the demo set.
extern const char* const kDemoPackDate;

// Writes the whole set into dir (made when missing). False with a one-line reason.
bool writeDemoContent(const std::string& dir, const DemoOptions& options, std::string& error);
// The preference document with the stored application version and a save
// with the tutorial done (and, when given, that route of stage ids).
bool writeOfflineSeeds(const std::string& saveDir, const std::string& prefsFile, std::string& error,
                       const std::vector<int>& route = {});

}  // namespace content
}  // namespace vesk
