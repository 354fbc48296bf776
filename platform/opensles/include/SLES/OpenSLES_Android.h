/*
 * The Android extensions of OpenSL ES that libvesk calls: the simple buffer queue.
 */
#ifndef VESK_STANDIN_SLES_OPENSLES_ANDROID_H
#define VESK_STANDIN_SLES_OPENSLES_ANDROID_H

#include "OpenSLES.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SL_DATALOCATOR_ANDROIDSIMPLEBUFFERQUEUE ((SLuint32)0x800007BD)

/* numBuffers is how many buffers the queue can hold at once, the one playing included; zero is
   refused. */
typedef struct SLDataLocator_AndroidSimpleBufferQueue {
    SLuint32 locatorType;
    SLuint32 numBuffers;
} SLDataLocator_AndroidSimpleBufferQueue;

typedef struct SLAndroidSimpleBufferQueueState_ {
    SLuint32 count; /* buffers queued, the one playing included */
    SLuint32 index; /* buffers finished since creation or the last Clear */
} SLAndroidSimpleBufferQueueState;

extern SL_API const SLInterfaceID SL_IID_ANDROIDSIMPLEBUFFERQUEUE;

struct SLAndroidSimpleBufferQueueItf_;
typedef const struct SLAndroidSimpleBufferQueueItf_* const* SLAndroidSimpleBufferQueueItf;

/* The callback gets no buffer pointer, so the client has to know from its own order of Enqueue
   calls which buffer is free again. */
typedef void(SLAPIENTRY* slAndroidSimpleBufferQueueCallback)(SLAndroidSimpleBufferQueueItf caller,
                                                             void* pContext);

/* Enqueue keeps the pointer and copies nothing: the memory has to stay valid and unchanged until
   the buffer has left the queue. */
struct SLAndroidSimpleBufferQueueItf_ {
    SLresult (*Enqueue)(SLAndroidSimpleBufferQueueItf self, const void* pBuffer, SLuint32 size);
    SLresult (*Clear)(SLAndroidSimpleBufferQueueItf self);
    SLresult (*GetState)(SLAndroidSimpleBufferQueueItf self, SLAndroidSimpleBufferQueueState* pState);
    SLresult (*RegisterCallback)(SLAndroidSimpleBufferQueueItf self,
                                 slAndroidSimpleBufferQueueCallback callback, void* pContext);
};

#ifdef __cplusplus
}
#endif

#endif /* VESK_STANDIN_SLES_OPENSLES_ANDROID_H */
