#pragma once
// The player's timing and effect options and the device-dependent sound and
// microphone settings: a preset per device model from "option_default.dat",
// five player values kept in the preference store.
#include <functional>
#include <string>
#include <utility>

struct SOptionSetting {
    int gameOffset = 0;   // display timing shift, 1/5 frame
    int markOffset = 0;   // judgement timing shift, 1/5 frame
    int effectLevel = 3;  // bit 0 sound effects on, bit 1 visual effects on
    int microphoneScale = 0;
    int value4 = 0;           // kept with the set
    int bgmSync2Offset = 30;  // added to the second music channel's position
    int value6 = 0;
    int value7 = 0;
    int microphoneThreshold = 50;
    int audioSource = 0;  // handed to the host for the microphone
    int value10 = 3;
    int soundBufferDivisor = 0;  // 0 = one-second streaming buffers

    // The built-in values; value 4 is left as it was.
    void setupDefault();
    bool isOmitSoundEffect() const { return (effectLevel & 1) == 0; }
    bool isOmitEffect() const { return (effectLevel & 2) == 0; }
    bool operator==(const SOptionSetting& o) const;
    bool operator!=(const SOptionSetting& o) const { return !(*this == o); }
};

// Render thread only.
class VeskOptionSetting {
  public:
    // Value the preference reads give for a missing key.
    static constexpr int kAbsent = 0xffff;
    // Told the current sound-buffer divisor whenever the current set is loaded or replaced; the shell
    // hands it on to the sound core.
    using SoundBufferDivisorSink = std::function<void(int divisor)>;

    VeskOptionSetting();
    virtual ~VeskOptionSetting();

    static void setInstance(VeskOptionSetting* setting);
    static VeskOptionSetting* getInstance();

    // Builds the default set from a preset file image; with null data the file
    // "option_default.dat" is loaded from the resource directory or the
    // expansion archive. A missing or corrupt file keeps the built-in values
    // (false for a corrupt one).
    bool loadPresetFromFile(const void* data = nullptr, int size = 0);
    // The same choice for a given device model (null or empty: no model).
    bool loadPresetForModel(const void* data, int size, const char* model);
    // Reads the values of one preset record (the part after its model name) at
    // the byte-stream cursor.
    static void readPresetValues(SOptionSetting& s);
    void loadFromPreferences();
    void saveToPreferences();
    void setToCurrent(const SOptionSetting& setting);
    void setSoundBufferDivisorSink(SoundBufferDivisorSink sink) {
        m_soundBufferDivisorSink = std::move(sink);
    }

    bool isOmitSoundEffect() const { return current.isOmitSoundEffect(); }
    bool isOmitEffect() const { return current.isOmitEffect(); }

    std::string modelName = {};
    SOptionSetting current;
    SOptionSetting defaults;

  private:
    void applySoundBufferDivisor() const;

    SoundBufferDivisorSink m_soundBufferDivisorSink = {};
};
