#pragma once
// What the play scene needs from the host and the online layer, as small
// interfaces, so that tests and the harness put their own in.
//
// Threads: the rendering thread only.
#include <functional>
#include <string>

// Host calls around play: periodic garbage collection and microphone capture.
class GameSceneHost {
  public:
    virtual ~GameSceneHost() = default;
    virtual void setEnableGC(bool on) = 0;
    // Whether a microphone exists at all.
    virtual bool hasMicrophone() = 0;
    virtual void recordAction(bool on) = 0;
    // The application's microphone-play setting.
    virtual bool isMicPlay() = 0;
    // Opens a page in the host's web view; false when there is none.
    virtual bool openWebView(const std::string&) { return false; }
    // The event stage-start request; done gets the transport's status (1 success, 2 or 3
    // failure). Without an online layer it fails at once.
    virtual void requestEventStageStart(int playId, std::function<void(int status)> done) {
        (void)playId;
        if (done) done(2);
    }
};

// The host bridge and the process-wide microphone.
class GameSceneBridgeHost : public GameSceneHost {
  public:
    void setEnableGC(bool on) override;
    bool hasMicrophone() override;
    void recordAction(bool on) override;
    // The microphone mode mode select leaves on the application.
    bool isMicPlay() override;
};

// Downloads of stage packs and music files. The completion is called with the
// transport's status: 1 success, 2 or 3 failure.
class GameStageDownloader {
  public:
    enum Kind { kStagePack = 0, kMusic = 1 };
    using Completion = std::function<void(int status)>;

    virtual ~GameStageDownloader() = default;
    virtual bool isIdle() = 0;
    // remote: the server path; local: the name in the resource directory.
    virtual void request(Kind kind, const std::string& remote, const std::string& local, Completion done) = 0;
    virtual bool isComplete() = 0;
    // The last download ended in a file error.
    virtual bool hadFileException() = 0;
    // 0-1 of the running download.
    virtual float progress() = 0;
};

// No online layer: every request fails at once, as a failed download does.
class GameOfflineDownloader : public GameStageDownloader {
  public:
    bool isIdle() override { return true; }
    void request(Kind, const std::string&, const std::string&, Completion done) override {
        ++m_requests;
        if (done) done(2);
    }
    bool isComplete() override { return true; }
    bool hadFileException() override { return false; }
    float progress() override { return 0.0f; }

    int m_requests = 0;
};

class QelSoundManager;

// The two music channels as the play clock sees them: channel 0's position and
// length in seconds, both channels' playing state, seeks, restarts and volumes.
class GameMusicChannels {
  public:
    virtual ~GameMusicChannels() = default;
    virtual bool isPlaying(int channel) = 0;
    virtual double position() = 0;
    virtual float endTime() = 0;
    virtual void seek(int channel, double seconds) = 0;
    virtual void stop(int channel) = 0;
    virtual void playReady(int channel) = 0;
    virtual void setVolume(int channel, float volume) = 0;
};

// Channels 0 and 1 of the sound manager.
class GameSoundManagerChannels : public GameMusicChannels {
  public:
    explicit GameSoundManagerChannels(QelSoundManager& sound) : m_sound(sound) {}
    bool isPlaying(int channel) override;
    double position() override;
    float endTime() override;
    void seek(int channel, double seconds) override;
    void stop(int channel) override;
    void playReady(int channel) override;
    void setVolume(int channel, float volume) override;

  private:
    QelSoundManager& m_sound;
};
