/*
 * Keeps two option sets, defaults and current, and moves values between the preset file, the
 * preference store and current. The preset has to be loaded before loadFromPreferences, because
 * that method first copies defaults over current and then replaces only the five stored values.
 * Both ways of replacing current here end in applySoundBufferDivisor, so the sink hears of the new
 * divisor. The JNI function at the end lets the Java side read the audio source from the
 * registered instance.
 */
#include "app/VeskOptionSetting.h"

#include <jni.h>

#include "engine/framework/QelRomRead.h"
#include "engine/host/JNILib.h"
#include "engine/host/UserPreferences.h"
#include "engine/host/VeskFile.h"

namespace {

// Not owned: setInstance only stores the pointer and the destructor does not reset it, so whoever
// deletes the object has to clear it.
VeskOptionSetting* g_optionSetting = nullptr;

const char* const kPresetFile = "option_default.dat";
const char* const kKeyGameOffset = "OPTION_OFFSET_GAME";
const char* const kKeyMarkOffset = "OPTION_OFFSET_MARK";
const char* const kKeyEffectLevel = "OPTION_EFFECT_LEVEL";
const char* const kKeyMicrophoneScale = "OPTION_SCALE_MICROPHONE";
const char* const kKeyBgmSync2Offset = "OPTION_BGM_SYNC2_OFFSET";

}  // namespace

// One preset record after its model name: u8, 6 x i32, 4 x u8, 3 x i32 ignored.
void VeskOptionSetting::readPresetValues(SOptionSetting& s) {
    // The reads follow the byte order of the file, not the order of the struct, so they must not
    // be rearranged. One record takes 1 + 24 + 4 + 12 = 41 bytes after the name.
    s.effectLevel = RomReadUByte();
    s.gameOffset = RomReadIntBig();
    s.markOffset = RomReadIntBig();
    s.microphoneScale = RomReadIntBig();
    s.value6 = RomReadIntBig();
    s.value7 = RomReadIntBig();
    s.bgmSync2Offset = RomReadIntBig();
    s.audioSource = RomReadUByte();
    s.microphoneThreshold = RomReadUByte();
    s.value10 = RomReadUByte();
    s.soundBufferDivisor = RomReadUByte();
    // These values are dropped, but they must be read so that the cursor stands on the next
    // record's name.
    RomReadIntBig();
    RomReadIntBig();
    RomReadIntBig();
}

void SOptionSetting::setupDefault() {
    gameOffset = 0;
    markOffset = 0;
    effectLevel = 3;
    microphoneScale = 0;
    bgmSync2Offset = 30;
    value6 = 0;
    value7 = 0;
    microphoneThreshold = 50;
    audioSource = 0;
    value10 = 3;
    soundBufferDivisor = 0;
}

bool SOptionSetting::operator==(const SOptionSetting& o) const {
    return gameOffset == o.gameOffset && markOffset == o.markOffset && effectLevel == o.effectLevel &&
           microphoneScale == o.microphoneScale && value4 == o.value4 && bgmSync2Offset == o.bgmSync2Offset &&
           value6 == o.value6 && value7 == o.value7 && microphoneThreshold == o.microphoneThreshold &&
           audioSource == o.audioSource && value10 == o.value10 && soundBufferDivisor == o.soundBufferDivisor;
}

VeskOptionSetting::VeskOptionSetting() {
    current.setupDefault();
    current.value4 = 0;
    defaults.setupDefault();
    defaults.value4 = 0;
}

VeskOptionSetting::~VeskOptionSetting() = default;

void VeskOptionSetting::setInstance(VeskOptionSetting* setting) {
    g_optionSetting = setting;
}

VeskOptionSetting* VeskOptionSetting::getInstance() {
    return g_optionSetting;
}

bool VeskOptionSetting::loadPresetFromFile(const void* data, int size) {
    std::string model;
    // A failed lookup leaves an empty name, which loadPresetForModel treats as no model.
    if (!JNILib::getBuildModelName(model)) model.clear();

    void* loaded = nullptr;
    if (data == nullptr) {
        int len = 0;
        loaded = vesk_try_loadFile(kPresetFile, &len, 0, 0, false, true, false, true);
        data = loaded;
        size = loaded != nullptr ? len : 0;
    }
    const bool ok = loadPresetForModel(data, size, model.c_str());
    // Freed only after parsing, since the byte stream reads straight from this buffer. A buffer
    // passed in by the caller is never freed here, as loaded then stays null.
    freeBuffer(loaded);
    return ok;
}

// Starts from the built-in values, so each early return leaves those in defaults. Otherwise the
// record with the exact model name wins, and without a match the first record does.
bool VeskOptionSetting::loadPresetForModel(const void* data, int size, const char* model) {
    defaults.setupDefault();
    modelName = model != nullptr ? model : "";
    const bool hasModel = !modelName.empty();
    if (data == nullptr) return true;
    if (size <= 0) return false;

    SetRomRead(data, 0, size);
    int count = RomReadShortBig();
    // Without a model nothing can match and the first record is the result, so at most two records
    // are read.
    if (!hasModel && count > 2) count = 2;
    SOptionSetting first = defaults;
    SOptionSetting chosen = defaults;
    bool haveFirst = false;
    bool matched = false;
    for (int i = 0; i < count && !matched; ++i) {
        char* name = RomReadStringUTF8();
        // Starting from defaults carries value4 over, which the file does not hold.
        SOptionSetting record = defaults;
        readPresetValues(record);
        // Checked before the record is used, so a truncated one is never chosen. The name is freed
        // here because the break skips the delete below.
        if (RomReadOverrun()) {
            delete[] name;
            break;
        }
        if (!haveFirst) {
            first = record;
            haveFirst = true;
        }
        if (hasModel && name != nullptr && modelName == name) {
            chosen = record;
            matched = true;
        }
        delete[] name;
    }
    // An overrun rejects the file even when the first record was read whole. Damage after a
    // matching record goes unnoticed, because the loop stops there.
    const bool corrupt = RomReadOverrun();
    CloseRomRead();
    if (corrupt) return false;

    if (matched) {
        defaults = chosen;
    } else if (haveFirst) {
        defaults = first;
    }
    return true;
}

void VeskOptionSetting::loadFromPreferences() {
    UserPreferences* prefs = UserPreferences::getInstance();
    const int effectLevel = prefs->getAsInteger(kKeyEffectLevel, kAbsent);
    current = defaults;
    // The effect level stands for the whole saved set: saveToPreferences writes all five keys
    // together, so without this one the preset values stay.
    if (effectLevel != kAbsent) {
        current.gameOffset = prefs->getAsInteger(kKeyGameOffset, kAbsent);
        current.markOffset = prefs->getAsInteger(kKeyMarkOffset, kAbsent);
        current.effectLevel = effectLevel;
        current.microphoneScale = prefs->getAsInteger(kKeyMicrophoneScale, kAbsent);
        current.bgmSync2Offset = prefs->getAsInteger(kKeyBgmSync2Offset, kAbsent);
    }
    applySoundBufferDivisor();
}

void VeskOptionSetting::applySoundBufferDivisor() const {
    if (m_soundBufferDivisorSink) m_soundBufferDivisorSink(current.soundBufferDivisor);
}

void VeskOptionSetting::saveToPreferences() {
    UserPreferences* prefs = UserPreferences::getInstance();
    prefs->setAsInteger(kKeyGameOffset, current.gameOffset);
    prefs->setAsInteger(kKeyMarkOffset, current.markOffset);
    prefs->setAsInteger(kKeyEffectLevel, current.effectLevel);
    prefs->setAsInteger(kKeyMicrophoneScale, current.microphoneScale);
    prefs->setAsInteger(kKeyBgmSync2Offset, current.bgmSync2Offset);
}

// Changes memory only; saveToPreferences must be called as well for the values to last.
void VeskOptionSetting::setToCurrent(const SOptionSetting& setting) {
    current = setting;
    applySoundBufferDivisor();
}

// The name has to match the Java class and method, as JNI finds the function by it. Before an
// instance is set the answer is 0.
extern "C" JNIEXPORT jint JNICALL Java_jp_co_kelmo_velloway_JNILib_getAudioSource(JNIEnv*, jclass) {
    const VeskOptionSetting* setting = VeskOptionSetting::getInstance();
    return setting != nullptr ? setting->current.audioSource : 0;
}
