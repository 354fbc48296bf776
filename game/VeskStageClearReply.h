#pragma once
// What the play scene takes from the server's reply to a stage-clear report:
// the code, the rank after the play, the places moved up and the mission.
//
// Threads: any (no state).
#include <string>

class zuXmlTreeManager;

struct VeskStageClearReply {
    int code = -1;  // -1: no reply or no "code"
    int rank = -1;  // "ranking"/"after"; -1 when missing
    int up = 0;     // "ranking"/"before" - rank, with a rank and a "before" of 0 or more (-1: unranked)
    bool hasMission = false;
    std::string mission;

    // Only a reply with code 0 gives a ranking and a mission. Numbers that are not
    // whole numbers in range count as missing.
    static VeskStageClearReply Read(zuXmlTreeManager* reply);
};
