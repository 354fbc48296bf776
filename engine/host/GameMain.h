#pragma once
// Process start-up and tear-down around the one game object.

class IGameBase;

namespace qelc {
class CMutex;
}

class GameMain {
  public:
    static void onCreateResource();
    static void onDestroyResource();
    // Makes the game object; the host's arguments are ignored.
    static IGameBase* createGameClass(int count, ...);

    // Replaces the game object's maker (null restores the shell).
    using Factory = IGameBase* (*)();
    static void setGameFactory(Factory factory);
};

// Made at start-up; nothing locks it.
extern qelc::CMutex* gpMutex;
