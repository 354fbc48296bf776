#pragma once
// The records of one chart in memory: tempo map, timing lists, style keys, way
// points, marks, camera keys and the background tracks. Plain data filled by
// VeskGameData; times are milliseconds, colours 0xRRGGBBAA.
#include <string>
#include <vector>

#include "engine/framework/QelMath.h"

// MarkKind
enum {
    kMarkTap = 1,
    kMarkFlick = 2,
    kMarkHold = 3,
    kMarkScratch = 4,
    kMarkBeat = 5,
    kMarkMerryGoRound = 6,
    kMarkDualTap = 9,
    kMarkSlideHold = 10,
    kMarkDualHold = 15,
    kMarkDualFlick = 16,
};
// Kinds that index the per-kind tables (scores, statistics): 0 to 16.
constexpr int kMarkKindTableSize = 17;

struct VeskTempoData {
    int time = 0;
    int bpm = 0;
};

struct VeskTimingData {
    int time = 0;
    int type = 0;
    float value = 0.0f;

    // Type 1: value ms; type 3: gap (ms to the next mark); otherwise value beats.
    float GetTime(float beat, float gap) const;
};

struct VeskTimingList {
    std::vector<VeskTimingData> data;

    int count() const { return static_cast<int>(data.size()); }
    void Init() { data.clear(); }
    void Release() { data.clear(); }
    void Create(int n) { data.assign(n > 0 ? static_cast<size_t>(n) : 0u, VeskTimingData()); }
    // int16 count, then {int32 time, int32 type, float32 value} from the byte-stream
    // cursor; false when the entries run past the buffer.
    bool Load();
};

struct VeskStyleKeyData {
    int time = 0;
    float lookAhead = 0.0f;  // beats
    // From the extension table only.
    unsigned routeColour = 0xFFFFFFFFu;
    bool routeColourBlend = false;
    bool fog = false;
    unsigned fogColour = 0;
    float fogDensity = 0.0f;
    bool fogColourBlend = false;
    bool fogDensityBlend = false;
};

struct VeskWayPointData {
    int time = 0;
    vector3 position;
    float segmentLength = 0.0f;  // to the next point; 0 for the last
};

// One point of a route split: position and time.
struct VeskRouteSplit {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float time = 0.0f;
};

struct VeskMarkData {
    VeskMarkData* paired = nullptr;  // the mark of the other set with the same time
    int time = 0;
    // Flick direction as seen on screen, set by the play scene at stage load.
    float screenAngle = 0.0f;
    vector3 screenDirection;
    RotateHPB screenRotate;
    int kind = 0;
    int arrange = 0;
    int animIndex = 0;
    int display2 = 0;
    int display3 = 0;
    int display4 = 0;
    int preEffect = 0;
    int display6 = 0;
    int display7 = 0;
    int hitDirectionType = 0;
    int display9 = 0;
    bool flash = false;
    float directionLength = 0.0f;
    float heading = 0.0f;
    float pitch = 0.0f;
    float bank = 0.0f;
    float appearLead = 0.0f;   // beats
    float fadeInStart = 0.0f;  // beats after appearing
    float fadeInEnd = 0.0f;    // beats before the mark's time
    float longEndTime = 0.0f;
    float longLength = 0.0f;  // beats
    int curveCount = 0;
    float curveFactor = 0.0f;
    int subTickCount = 0;
    float subTickInterval = 0.0f;  // beats
    float orbitTurn = 0.0f;        // degrees per beat
    vector3 orbitAxis;
    int trailing = 0;
    // Windows and times built by VeskGameData::BuildTimingData.
    float beat = 0.0f;
    float candidateStart = 0.0f;
    float earlyBound = 0.0f;
    float lateBound = 0.0f;
    float extraEnd = 0.0f;
    float extendedExtraEnd = 0.0f;
    float judgeEnd = 0.0f;
    float timeF = 0.0f;
    int timeFrame = 0;
    int middleFrame = 0;
    float appearTime = 0.0f;
    int appearFrame = 0;
    float disappearTime = 0.0f;
    int disappearFrame = 0;
    unsigned colour = 0;
    unsigned colour2 = 0;
    vector3 routePosition;
    vector3 direction;
    vector3 endPosition;
    bool fadeIn = false;
    bool displayFlagB = false;
    // Route split of long marks and the extra arrays drawing uses (VeskGameData::Build).
    std::vector<VeskRouteSplit> split;
    std::vector<vector3> splitExtra[3];

    int splitCount() const { return static_cast<int>(split.size()); }
    // Hold, Scratch, Beat, SlideHold, DualHold.
    bool IsMarkLongShot() const;
    // The largest split index whose time lies before t, or -1.
    int CalcRootSplitIndex(float t) const;
};

struct VeskMarkSet {
    VeskTimingList lists[4];  // list A, early width, late width, extra end
    std::vector<VeskMarkData> marks;

    int count() const { return static_cast<int>(marks.size()); }
    void initialize();
    void finalize();
};

struct VeskCameraKeyData {
    int time = 0;
    int interpolation = 0;  // 0 none, 1 camera blend, 2 parameter blend
    int mode = 0;           // 0-6
    float distance = 0.0f;
    float heading = 0.0f;  // degrees
    float pitch = 0.0f;
    float bank = 0.0f;
    vector3 targetOffset;
    bool perspective = false;
    vector3 fixedEye;
    vector3 fixedTarget;
    float roll = 0.0f;  // degrees
};

struct VeskBGEffectData {
    int time = 0;
    int second = 0;
    int emissionKind = 0;
    int effectId = 0;
    color4f colour{1.0f, 1.0f, 1.0f, 1.0f};
    vector3 velocity;
    float interval = 0.0f;  // beats
    float life = 0.0f;      // beats
    int spacing = 0;
};

struct VeskVisualizerKeyData {
    int time = 0;
    int kind = 0;
    unsigned colour = 0;  // alpha is the strength
};

// The texture itself is loaded by the play scene's asset binder (VeskChartAssets).
struct VeskBGTextureData {
    std::string name;
};

struct VeskImageKeyData {
    int time = 0;
    int kind = 0;
    int uvEntry = 0;
    int textureIndex = 0;
    color4f colour;
};

struct VeskColorKeyData {
    int time = 0;
    unsigned colours[4] = {0, 0, 0, 0};  // top left, top right, bottom left, bottom right
    int selectorA = 0;
    int selectorB = 0;
    // From the extension table only.
    bool extension = false;
    unsigned extColours[5] = {0, 0, 0, 0, 0};
    // Working fields of the background drawing.
    float work[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct VeskModelFileData {
    std::string name;
    bool loaded = false;  // set by the asset binder
};

struct VeskSceneFileData {
    std::string name;
    bool loaded = false;
};

struct VeskObj3DTimeData {
    int time = 0;
    bool blend = false;
    bool loop = false;
};

struct VeskObject3DData {
    int modelIndex = 0;
    int sceneIndex = 0;
    bool wireframe = false;
    bool beatColouring = false;
    bool keepInFinale = false;
    vector3 position;
    vector3 scale;
    RotateHPB rotation;  // degrees
    color4f colour;
    vector3 spread;
    std::vector<VeskObj3DTimeData> visibleKeys;
    std::vector<unsigned char> visibleValues;
    std::vector<VeskObj3DTimeData> positionKeys;
    std::vector<vector3> positionValues;
    std::vector<VeskObj3DTimeData> scaleKeys;
    std::vector<vector3> scaleValues;
    std::vector<VeskObj3DTimeData> rotationKeys;
    std::vector<RotateHPB> rotationValues;
    std::vector<VeskObj3DTimeData> colourKeys;
    std::vector<color4f> colourValues;
    VeskObject3DData* parent = nullptr;
};
