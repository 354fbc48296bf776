#pragma once
// One chart in memory: the reader of "<chart>.dat", of its background sections and
// of the second-hand file "<chart>_ext.dat", the timing windows of every mark,
// and the route, camera and object-track queries.
//
// Threads: the rendering thread only. The readers use the process-wide byte-stream
// cursor (QelRomRead) and close it before they return.
//
// A chart is outside data: every read is bounded by the buffer, and a chart whose
// tables, counts or strings run past its end, or whose values would make the play
// undefined (no tempo, no route, no camera), is refused like a missing chart: the
// loader returns 0, logs one line and leaves the chart released.
#include <string>
#include <vector>

#include "engine/framework/QelMath.h"
#include "game/VeskChartData.h"

class VeskGameData;

// What Build needs from the play scene to bind background textures, models and
// scenes; the loaded resources stay with the binder (by index).
class VeskChartAssets {
  public:
    virtual ~VeskChartAssets() = default;
    // "_big" texture names on high-density screens.
    virtual bool useBigTextures() const = 0;
    // Each returns whether the file was loaded; a missing file is skipped.
    virtual bool loadBGTexture(int index, const std::string& fileName) = 0;
    virtual bool loadModel(int index, const std::string& fileName) = 0;
    virtual bool loadScene(int index, const std::string& fileName) = 0;
    // Binds object index to its model and scene (either may be -1), offsets the
    // animated parts by the spread vector and sets time 0.
    virtual void bindObject(int index, const VeskObject3DData& object, int model, int scene) = 0;
    // Frees everything it loaded for the chart.
    virtual void releaseChart(const VeskGameData& chart) = 0;
};

class VeskGameData {
  public:
    // Longest route split of one long mark; a chart asking for more is refused.
    static constexpr int kMaxSplitPoints = 100000;

    VeskGameData();
    ~VeskGameData();
    VeskGameData(const VeskGameData&) = delete;
    VeskGameData& operator=(const VeskGameData&) = delete;

    void Initialize();
    void Release();

    // Sections 0-4 of the chart. 1, or 0 when the chart is refused.
    int LoadGameData(const void* data, int size, bool mic);
    // Sections 5-9 and the extension table of a file with the chart layout.
    int LoadBGData(const void* data, int size);
    // The second-hand set, then pairing with the main marks. 0 for null data or a
    // refused file (the second-hand set stays empty, nothing is paired).
    int LoadExtData(const void* data, int size);
    // One 99-byte mark record from the byte-stream cursor, kinds remapped.
    static int LoadVeskMarkDataOne(VeskMarkData& mark, bool mic);

    // Timing windows of the main and the second-hand set.
    void BuildTimingData(bool mic, bool ac);
    void BuildTimingDataSub(VeskMarkSet& set);

    // Route split arrays of long marks, then textures, models and objects through
    // assets (may be null: nothing is bound). 1, or 0 when a long mark asks for a
    // split longer than kMaxSplitPoints.
    int Build(VeskChartAssets* assets);

    vector3 GetWayPosition(float t) const;
    // Fills the route-split scratch list. False when it would pass maxPoints.
    bool WaySplitCheck(float start, float end, float step, int maxPoints = kMaxSplitPoints);
    std::vector<VeskRouteSplit> CreateRootSplitInfoList(float start, float end, float step, int* count);
    camera3D GetCameraData(float t, bool blend) const;
    static int CalcObjTimeSetDataIndex(float t, int count, const VeskObj3DTimeData* keys, float* fraction);
    // The time a track shows at t: t itself, or t wrapped into the loop run it has reached.
    static float CalcObjTrackTime(float t, int count, const VeskObj3DTimeData* keys);
    int SetRootChange(const vector3* points, int count);

    // Why the last load or Build was refused; null when it was not.
    const char* refusalReason() const { return m_refusal; }

    // "bg/<name>[_big].png"
    static std::string BGTextureFileName(const std::string& name, bool big);

    // Set by the play scene before loading.
    int m_stageId = 0;
    int m_timeBase = 60;

    float m_scoreReferenceTime = 0.0f;  // seconds
    float m_endTime = 0.0f;
    float m_fogEndTime = 0.0f;
    std::string m_text1;
    std::string m_text2;
    std::string m_music1;
    std::string m_music2;
    unsigned m_routeColourA = 0;
    int m_routeLookAhead = 0;  // beats
    unsigned m_routeColourB = 0;
    float m_routeSpeed = 0.0f;
    bool m_fogOn = false;
    float m_fogDensity = 0.0f;
    unsigned m_fogColour = 0;
    float m_totalRouteLength = 0.0f;
    std::vector<VeskTempoData> m_tempo;
    VeskMarkSet m_main;
    VeskMarkSet m_second;
    std::vector<VeskStyleKeyData> m_styleKeys;
    std::vector<VeskWayPointData> m_wayPoints;
    std::vector<VeskCameraKeyData> m_cameraKeys;
    std::vector<VeskBGEffectData> m_bgEffects;
    std::vector<VeskVisualizerKeyData> m_visualizerKeys;
    std::vector<VeskBGTextureData> m_textures;
    std::vector<VeskImageKeyData> m_imageKeys;
    std::vector<VeskColorKeyData> m_colorKeys;
    std::vector<VeskRouteSplit> m_splitList;  // route-split scratch list
    std::vector<VeskModelFileData> m_models;
    std::vector<VeskSceneFileData> m_scenes;
    std::vector<VeskObject3DData> m_objects;

    VeskTimingList* timingLists() { return m_main.lists; }
    int markCount() const { return m_main.count(); }
    VeskMarkData* marks() { return m_main.marks.data(); }
    // Beat length in ms of the first tempo entry (60000 / BPM at time base 60).
    float firstBeat() const;

  private:
    bool seekSection(int index, int size);
    bool readHeader(int size, bool mic);
    bool readBackground(int size);
    bool readExtensionTable(int size);
    bool refuse(const char* what);
    camera3D cameraAt(float t, bool blend, int depth) const;
    int frameBase() const { return m_timeBase > 0 ? m_timeBase : 60; }
    void computeRouteLengths();
    void clearData();

    const unsigned char* m_data = nullptr;  // the buffer being read
    VeskChartAssets* m_assets = nullptr;
    const char* m_refusal = nullptr;
};
