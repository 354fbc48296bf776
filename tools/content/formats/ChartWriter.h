#pragma once
// Writer of charts ("<chart>.dat": every section and the extension table) and of
// second-hand files ("<chart>_ext.dat"), big-endian as the game reads them. Marks
// are written as given: kinds before the reader's remapping.
#include <string>
#include <vector>

#include "game/VeskChartData.h"

namespace vesk {
namespace content {

struct ChartDesc {
    float scoreReferenceTime = 0.0f;
    float endTime = 0.0f;
    float fogEndTime = 0.0f;
    std::vector<VeskTempoData> tempo;
    std::vector<VeskTimingData> lists[4];  // list A, early, late, extra
    std::string text1;
    std::string text2;
    std::string music1;
    std::string music2;
    float routeSpeed = 1.0f;
    float routeLookAhead = 4.0f;
    unsigned routeColourA = 0xFFFFFFFFu;
    unsigned routeColourB = 0xFFFFFFFFu;
    bool fogOn = false;
    float fogDensity = 0.0f;
    unsigned fogColour = 0;
    std::vector<VeskStyleKeyData> styleKeys;
    std::vector<VeskWayPointData> wayPoints;
    std::vector<std::string> markStrings;
    std::vector<VeskMarkData> marks;
    std::vector<VeskCameraKeyData> cameraKeys;
    std::vector<VeskBGEffectData> bgEffects;
    std::vector<VeskVisualizerKeyData> visualizerKeys;
    std::vector<std::string> textures;
    std::vector<VeskImageKeyData> imageKeys;
    std::vector<VeskColorKeyData> colorKeys;
    std::vector<std::string> models;
    std::vector<std::string> scenes;
    std::vector<VeskObject3DData> objects;
    // The extension table after section 9 (style-key routes, colour-key extras,
    // parents, style-key fog), from the style, colour and object records.
    bool extension = false;
    // The count written at the head of each block; -1 writes the section's own.
    int extCounts[4] = {-1, -1, -1, -1};
    std::vector<int> parents;  // per object, -1 none
};

struct ChartExtDesc {
    std::vector<VeskTimingData> lists[4];
    std::vector<VeskMarkData> marks;
};

// Where the sections landed in a written chart.
struct ChartLayout {
    int sections[10] = {};
    int extensionTable = -1;
    int marks = -1;  // first mark record
};

std::vector<unsigned char> buildChart(const ChartDesc& desc, ChartLayout* layout = nullptr);
std::vector<unsigned char> buildChartExt(const ChartExtDesc& desc);

// A playable chart of markCount marks cycling through every raw kind (ad-lib
// marks, long marks, MerryGoRounds, the remapped kinds), a tempo change, every
// camera mode and interpolation, background tracks, two 3D objects and the
// extension table; and a second-hand set pairing with some of its marks.
ChartDesc sampleChart(int markCount);
ChartExtDesc sampleChartExt(const ChartDesc& chart);

}  // namespace content
}  // namespace vesk
