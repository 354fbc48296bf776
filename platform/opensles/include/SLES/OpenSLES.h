/*
 * OpenSL ES 1.0.1 for the Linux build: the subset of the standard interface that
 * libvesk calls, declared here from the names, types and values the library uses.
 * The Android build compiles the same sources against the platform's own header.
 */
#ifndef VESK_STANDIN_SLES_OPENSLES_H
#define VESK_STANDIN_SLES_OPENSLES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SL_API __attribute__((visibility("default")))
#define SLAPIENTRY

/* Basic types */
typedef uint8_t SLuint8;
typedef int8_t SLint8;
typedef uint16_t SLuint16;
typedef int16_t SLint16;
typedef uint32_t SLuint32;
typedef int32_t SLint32;
typedef SLuint8 SLchar;
/* Four bytes wide, so an array of these flags cannot be replaced by an array of C++ bool. */
typedef SLuint32 SLboolean;
typedef SLuint32 SLresult;
/* Hundredths of a decibel: -600 is -6 dB. */
typedef SLint16 SLmillibel;
typedef SLuint32 SLmillisecond;
/* Thousandths of a hertz; 48 kHz is 48000000, which fits the 32 bits with room to spare. */
typedef SLuint32 SLmilliHertz;

#define SL_BOOLEAN_FALSE ((SLboolean)0x00000000)
#define SL_BOOLEAN_TRUE ((SLboolean)0x00000001)

#define SL_MILLIBEL_MAX ((SLmillibel)0x7FFF)
/* Works out as -32767 - 1 = -32768. Negating the maximum and subtracting one stays inside the
   signed 16-bit range, where 0x8000 would be the positive int 32768. */
#define SL_MILLIBEL_MIN ((SLmillibel)(-SL_MILLIBEL_MAX - 1))

/* Result codes */
#define SL_RESULT_SUCCESS ((SLresult)0x00000000)
/* Answer to a call made in the wrong state, such as GetInterface before Realize. */
#define SL_RESULT_PRECONDITIONS_VIOLATED ((SLresult)0x00000001)
#define SL_RESULT_PARAMETER_INVALID ((SLresult)0x00000002)
#define SL_RESULT_MEMORY_FAILURE ((SLresult)0x00000003)
#define SL_RESULT_RESOURCE_ERROR ((SLresult)0x00000004)
#define SL_RESULT_RESOURCE_LOST ((SLresult)0x00000005)
#define SL_RESULT_IO_ERROR ((SLresult)0x00000006)
/* Enqueue gives this when the queue already holds as many buffers as the player was created with. */
#define SL_RESULT_BUFFER_INSUFFICIENT ((SLresult)0x00000007)
#define SL_RESULT_CONTENT_CORRUPTED ((SLresult)0x00000008)
#define SL_RESULT_CONTENT_UNSUPPORTED ((SLresult)0x00000009)
#define SL_RESULT_CONTENT_NOT_FOUND ((SLresult)0x0000000A)
#define SL_RESULT_PERMISSION_DENIED ((SLresult)0x0000000B)
#define SL_RESULT_FEATURE_UNSUPPORTED ((SLresult)0x0000000C)
#define SL_RESULT_INTERNAL_ERROR ((SLresult)0x0000000D)
#define SL_RESULT_UNKNOWN_ERROR ((SLresult)0x0000000E)
#define SL_RESULT_OPERATION_ABORTED ((SLresult)0x0000000F)
#define SL_RESULT_CONTROL_LOST ((SLresult)0x00000010)

/* Object states */
#define SL_OBJECT_STATE_UNREALIZED ((SLuint32)0x00000001)
#define SL_OBJECT_STATE_REALIZED ((SLuint32)0x00000002)
#define SL_OBJECT_STATE_SUSPENDED ((SLuint32)0x00000003)

/* Engine options */
#define SL_ENGINEOPTION_THREADSAFE ((SLuint32)0x00000001)
#define SL_ENGINEOPTION_LOSSOFCONTROL ((SLuint32)0x00000002)

/* One key and value pair; slCreateEngine takes an array of them and reads data as an SLboolean for
   THREADSAFE. */
typedef struct SLEngineOption_ {
    SLuint32 feature;
    SLuint32 data;
} SLEngineOption;

/* Interface ids */
struct SLInterfaceID_ {
    SLuint32 time_low;
    SLuint16 time_mid;
    SLuint16 time_hi_and_version;
    SLuint16 clock_seq;
    SLuint8 node[6];
};
/* An id is a pointer, and the library matches it by address: pass the SL_IID_ variables below, as
   a copy of the struct with equal fields is not recognised. */
typedef const struct SLInterfaceID_* SLInterfaceID;

extern SL_API const SLInterfaceID SL_IID_NULL;
extern SL_API const SLInterfaceID SL_IID_OBJECT;
extern SL_API const SLInterfaceID SL_IID_ENGINE;
extern SL_API const SLInterfaceID SL_IID_PLAY;
extern SL_API const SLInterfaceID SL_IID_VOLUME;
extern SL_API const SLInterfaceID SL_IID_SEEK;

/* Data locators and formats */
#define SL_DATALOCATOR_URI ((SLuint32)0x00000001)
/* The locator structs start with one of these tags, which tells the library what to cast the void
   pointer to. */
#define SL_DATALOCATOR_ADDRESS ((SLuint32)0x00000002)
#define SL_DATALOCATOR_IODEVICE ((SLuint32)0x00000003)
#define SL_DATALOCATOR_OUTPUTMIX ((SLuint32)0x00000004)
#define SL_DATALOCATOR_BUFFERQUEUE ((SLuint32)0x00000006)

#define SL_DATAFORMAT_MIME ((SLuint32)0x00000001)
#define SL_DATAFORMAT_PCM ((SLuint32)0x00000002)

#define SL_CONTAINERTYPE_UNSPECIFIED ((SLuint32)0x00000001)

/* In milliHertz, as SLDataFormat_PCM expects: 8 kHz is 8000 * 1000. A plain 8000 matches no rate
   and is refused. */
#define SL_SAMPLINGRATE_8 ((SLuint32)8000000)
#define SL_SAMPLINGRATE_11_025 ((SLuint32)11025000)
#define SL_SAMPLINGRATE_12 ((SLuint32)12000000)
#define SL_SAMPLINGRATE_16 ((SLuint32)16000000)
#define SL_SAMPLINGRATE_22_05 ((SLuint32)22050000)
#define SL_SAMPLINGRATE_24 ((SLuint32)24000000)
#define SL_SAMPLINGRATE_32 ((SLuint32)32000000)
#define SL_SAMPLINGRATE_44_1 ((SLuint32)44100000)
#define SL_SAMPLINGRATE_48 ((SLuint32)48000000)

#define SL_PCMSAMPLEFORMAT_FIXED_8 ((SLuint16)0x0008)
#define SL_PCMSAMPLEFORMAT_FIXED_16 ((SLuint16)0x0010)

/* One bit a speaker, combined with |: stereo is 0x1 | 0x2 = 0x3, mono uses the centre bit 0x4
   alone. */
#define SL_SPEAKER_FRONT_LEFT ((SLuint32)0x00000001)
#define SL_SPEAKER_FRONT_RIGHT ((SLuint32)0x00000002)
#define SL_SPEAKER_FRONT_CENTER ((SLuint32)0x00000004)

#define SL_BYTEORDER_BIGENDIAN ((SLuint32)0x00000001)
#define SL_BYTEORDER_LITTLEENDIAN ((SLuint32)0x00000002)

typedef struct SLDataLocator_URI_ {
    SLuint32 locatorType;
    SLchar* URI;
} SLDataLocator_URI;

typedef struct SLDataFormat_MIME_ {
    SLuint32 formatType;
    SLchar* mimeType;
    SLuint32 containerType;
} SLDataFormat_MIME;

/* For 16-bit stereo at 44.1 kHz: numChannels 2, samplesPerSec 44100000, bitsPerSample and
   containerSize 16, channelMask 0x3 or 0. */
typedef struct SLDataFormat_PCM_ {
    SLuint32 formatType;
    SLuint32 numChannels;
    SLuint32 samplesPerSec; /* in milliHertz */
    SLuint32 bitsPerSample;
    /* Bits a sample occupies in memory, as against the bits in use; both have to be 16 here. */
    SLuint32 containerSize;
    SLuint32 channelMask;
    SLuint32 endianness;
} SLDataFormat_PCM;

/* Both members are untyped. The first field of the struct pointed to, locatorType or formatType,
   decides how the rest is read. */
typedef struct SLDataSource_ {
    void* pLocator;
    void* pFormat;
} SLDataSource;

/* Only pLocator is looked at for a player's sink; pFormat may be null. */
typedef struct SLDataSink_ {
    void* pLocator;
    void* pFormat;
} SLDataSink;

/* Object interface */
struct SLObjectItf_;
/* A handle points to a pointer to a method table, hence the double indirection in a call:
   (*obj)->Realize(obj, SL_BOOLEAN_FALSE). */
typedef const struct SLObjectItf_* const* SLObjectItf;

/* The tables are filled by position, so the member order here and in the other interface structs
   has to match the initialisers in SlInterfaces.cpp. */
struct SLObjectItf_ {
    SLresult (*Realize)(SLObjectItf self, SLboolean async);
    SLresult (*GetState)(SLObjectItf self, SLuint32* pState);
    /* pInterface is the address of the caller's interface variable, passed as void* because its
       type depends on iid. */
    SLresult (*GetInterface)(SLObjectItf self, const SLInterfaceID iid, void* pInterface);
    void (*Destroy)(SLObjectItf self);
};

typedef struct SLDataLocator_OutputMix {
    SLuint32 locatorType;
    SLObjectItf outputMix;
} SLDataLocator_OutputMix;

/* Engine interface */
struct SLEngineItf_;
typedef const struct SLEngineItf_* const* SLEngineItf;

struct SLEngineItf_ {
    SLresult (*CreateAudioPlayer)(SLEngineItf self, SLObjectItf* pPlayer, SLDataSource* pAudioSrc,
                                  SLDataSink* pAudioSnk, SLuint32 numInterfaces,
                                  const SLInterfaceID* pInterfaceIds, const SLboolean* pInterfaceRequired);
    SLresult (*CreateOutputMix)(SLEngineItf self, SLObjectItf* pMix, SLuint32 numInterfaces,
                                const SLInterfaceID* pInterfaceIds, const SLboolean* pInterfaceRequired);
};

/* Play interface */
#define SL_PLAYSTATE_STOPPED ((SLuint32)0x00000001)
#define SL_PLAYSTATE_PAUSED ((SLuint32)0x00000002)
#define SL_PLAYSTATE_PLAYING ((SLuint32)0x00000003)

/* Separate bits, so that SetCallbackEventsMask can take several at once; together they make 0x1F. */
#define SL_PLAYEVENT_HEADATEND ((SLuint32)0x00000001)
#define SL_PLAYEVENT_HEADATMARKER ((SLuint32)0x00000002)
#define SL_PLAYEVENT_HEADATNEWPOS ((SLuint32)0x00000004)
#define SL_PLAYEVENT_HEADMOVING ((SLuint32)0x00000008)
#define SL_PLAYEVENT_HEADSTALLED ((SLuint32)0x00000010)

struct SLPlayItf_;
typedef const struct SLPlayItf_* const* SLPlayItf;

typedef void(SLAPIENTRY* slPlayCallback)(SLPlayItf caller, void* pContext, SLuint32 event);

struct SLPlayItf_ {
    SLresult (*SetPlayState)(SLPlayItf self, SLuint32 state);
    SLresult (*GetPlayState)(SLPlayItf self, SLuint32* pState);
    SLresult (*GetPosition)(SLPlayItf self, SLmillisecond* pMsec);
    SLresult (*RegisterCallback)(SLPlayItf self, slPlayCallback callback, void* pContext);
    SLresult (*SetCallbackEventsMask)(SLPlayItf self, SLuint32 eventFlags);
};

/* Volume interface */
struct SLVolumeItf_;
typedef const struct SLVolumeItf_* const* SLVolumeItf;

struct SLVolumeItf_ {
    /* Zero is full level and the values go down from there; a positive one is refused. */
    SLresult (*SetVolumeLevel)(SLVolumeItf self, SLmillibel level);
    SLresult (*GetVolumeLevel)(SLVolumeItf self, SLmillibel* pLevel);
    SLresult (*EnableStereoPosition)(SLVolumeItf self, SLboolean enable);
};

/* Seek interface (file players) */
#define SL_SEEKMODE_FAST ((SLuint32)0x0001)
#define SL_SEEKMODE_ACCURATE ((SLuint32)0x0002)

struct SLSeekItf_;
typedef const struct SLSeekItf_* const* SLSeekItf;

/* Interface for players with a URI source; a buffer-queue player cannot get it. */
struct SLSeekItf_ {
    SLresult (*SetPosition)(SLSeekItf self, SLmillisecond pos, SLuint32 seekMode);
};

/* Engine creation */
SL_API SLresult SLAPIENTRY slCreateEngine(SLObjectItf* pEngine, SLuint32 numOptions,
                                          const SLEngineOption* pEngineOptions, SLuint32 numInterfaces,
                                          const SLInterfaceID* pInterfaceIds,
                                          const SLboolean* pInterfaceRequired);

#ifdef __cplusplus
}
#endif

#endif /* VESK_STANDIN_SLES_OPENSLES_H */
