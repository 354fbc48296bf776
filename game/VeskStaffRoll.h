#pragma once
// The pure half of the staff-roll stage: the 128 name slots that the mark
// drawing fills each frame, the choice of the route discs of the visited
// stages, their in-view test and the vertex and colour arrays of a stage disc
// and of the starting stage's sun. Nothing here touches GL.
//
// Threads: the scene's logic and drawing thread only.
#include <vector>

#include "engine/framework/QelMath.h"
#include "game/GameCamera.h"
#include "game/VeskChartData.h"
#include "game/VeskScenery.h"

struct StaffRollItemInfo {
    int framesLeft = 0;          // 0: free
    const char* text = nullptr;  // not owned
    vector3 position;

    void Init();
};

class VeskStaffRoll {
  public:
    static constexpr int kSlotCount = 128;
    // Staff-name indices 1..93 name system messages 446..538.
    static constexpr int kNameCount = 93;
    static constexpr int kNameMessageBase = 445;
    static constexpr int kMaxDiscStages = 10;

    void clear();
    // Posts a name for one frame; false when every slot is taken (the name is dropped).
    bool SetStaffRollItem(const char* text, const vector3& position);
    // Calls draw for every posted name, then ages it by one frame.
    template <class Draw>
    void drawAndAge(Draw&& draw) {
        for (StaffRollItemInfo& s : m_slots) {
            if (s.framesLeft < 1) continue;
            draw(s);
            --s.framesLeft;
        }
    }
    int postedCount() const;
    const StaffRollItemInfo* slots() const { return m_slots; }

    // The system message of a mark's staff-name index, or -1 for none.
    static int nameMessage(int index);

    // One disc of a visited stage: its point on the route and its stage id.
    struct Disc {
        vector3 point;
        int stage = 0;
    };
    // Discs of the first min(routeStages, 10) - 1 visited stages: disc j at way
    // point j x perStage with entry j of the saved route. A disc whose way point,
    // route entry or stage id lies outside its table is skipped.
    static void routeDiscs(int routeStages, int perStage, const std::vector<VeskWayPointData>& way,
                           const std::vector<int>& routeStageIds, int stageCount, std::vector<Disc>& out);

    // Whether the disc square (+-100, +-100, 0) under projection x modelview shows on the view.
    static bool discInView(const matrix44& projection, const matrix44& modelview, const GameViewShape& view);

    // A stage's disc: a fan of 16 triangles of radius 80, the centre in the
    // stage's colour (0xRRGGBBAA) pulsing with frame f, the rim transparent.
    static void stageDisc(unsigned colour, int frame, VeskSceneryMesh& out);
    // The starting stage's sun at frame f: the noise disc, the glow rings and the halo.
    static void sun(int frame, VeskSceneryMesh& out);

  private:
    StaffRollItemInfo m_slots[kSlotCount];
};
