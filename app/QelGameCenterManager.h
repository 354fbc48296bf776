#pragma once
// The leaderboard and achievement service, which this platform does not have:
// every operation is empty, so callers always see an unavailable service that is
// never signed in. QelGameCenterDelegate receives its callbacks; nothing calls
// them here.
//
// Threads: rendering thread.
class NSArray;

class QelGameCenterDelegate {
  public:
    virtual void ProcessGameCenterAuth(int* error) { (void)error; }
    virtual void ScoreReported(int* error) { (void)error; }
    virtual void ReloadScoresComplete(int*, int*) {}
    virtual void AchievementSubmitted(int*, int*) {}
    virtual void AchievementResetResult(int*) {}
    virtual void ReloadAchievementComplete(int*) {}
    virtual void RetrieveFriendsComplete(NSArray*, int*) {}

  protected:
    ~QelGameCenterDelegate() = default;
};

class QelGameCenterManager {
  public:
    QelGameCenterManager() = default;
    virtual ~QelGameCenterManager() = default;

    bool IsGameCenterAvailable() const { return false; }
    void AuthenticateLocalUser() {}
    void ReportScore(long, char*) {}
    void ReloadHighScoresForCategory(char*, int) {}
    void SubmitAchievement(char*, double) {}
    void ResetAchievements() {}
    void ReloadAchievement() {}
    void ShowLeaderboard(char*) {}
    void ShowAchievement() {}
    void RetrieveFriends() {}
    int GetAchievementCount() const { return 0; }
    void* GetAchievement(char*) const { return nullptr; }

    // Signed in when the service answered without an error; nothing calls it on this platform.
    void ProcessGameCenterAuth(int* error) { m_authenticated = error == nullptr; }
    void ScoreReported(int*) {}
    void ReloadScoresComplete(int*, int*) {}
    void AchievementSubmitted(int*, int*) {}
    void AchievementResetResult(int*) {}
    void ReloadAchievementComplete(int*) {}
    void MappedPlayerIDToPlayer(int*, int*) {}
    void RetrieveFriendsComplete(NSArray*, int*) {}

    bool IsAuthenticated() const { return m_authenticated; }

  private:
    bool m_authenticated = false;
};
