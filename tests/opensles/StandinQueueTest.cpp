// The stand-in's queue, clock, position, object rules and failure injection.
#include <gtest/gtest.h>

#include "SlesRig.h"

namespace {

class StandinQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        slstandin_reset();
        baseline_ = slstandin_live_objects();
    }
    void TearDown() override { slstandin_reset(); }
    SLuint32 baseline_ = 0;
};

TEST_F(StandinQueue, HoldsAtMostTwoBuffersAndRejectsEmptyOnes) {
    SlesRig rig;
    SlesPlayer p(rig, 44100, 2);
    ASSERT_TRUE(p.ok());
    // 100 stereo frames of 16 bits are 400 bytes, the size given with the null pointer below, so
    // there only the pointer is wrong.
    const std::vector<uint8_t> buf = patternPcm(100, 2, 1);

    EXPECT_EQ(SL_RESULT_PARAMETER_INVALID, (*p.bq)->Enqueue(p.bq, buf.data(), 0));
    EXPECT_EQ(SL_RESULT_PARAMETER_INVALID, (*p.bq)->Enqueue(p.bq, nullptr, 400));
    EXPECT_EQ(SL_RESULT_SUCCESS, p.enqueue(buf));
    EXPECT_EQ(SL_RESULT_SUCCESS, p.enqueue(buf));
    // The player was made with a two-buffer queue and is not playing, so no slot can come free and
    // the third buffer is refused.
    EXPECT_EQ(SL_RESULT_BUFFER_INSUFFICIENT, p.enqueue(buf));
    EXPECT_EQ(2u, p.queued());
    // The count is read twice, through the player's own interface and through the inspection call,
    // and the two must agree.
    EXPECT_EQ(2u, slstandin_queued_buffers(p.obj));

    EXPECT_EQ(SL_RESULT_SUCCESS, (*p.bq)->Clear(p.bq));
    EXPECT_EQ(0u, p.queued());
    // Success here shows that Clear gave the slots back, as nothing was consumed in between.
    EXPECT_EQ(SL_RESULT_SUCCESS, p.enqueue(buf));
}

TEST_F(StandinQueue, ConsumesOnlyWhilePlayingAndCountsPositionSinceStop) {
    SlesRig rig;
    SlesPlayer p(rig, 44100, 2);
    ASSERT_TRUE(p.ok());
    const std::vector<uint8_t> buf = patternPcm(44100, 2, 2);  // one second
    ASSERT_EQ(SL_RESULT_SUCCESS, p.enqueue(buf));

    slstandin_advance_ms(100);  // stopped
    // Time passing on a stopped player takes nothing from the queue: all 176400 bytes are still
    // there.
    EXPECT_EQ(buf.size(), slstandin_queued_bytes(p.obj));
    EXPECT_EQ(0u, p.position());

    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PLAYING));
    slstandin_advance_ms(10);
    // 10 ms at 44100 Hz is 441 frames of 4 bytes, so 1764 bytes are gone and 174636 remain. The
    // count goes down inside a buffer, not just when one is finished.
    EXPECT_EQ(buf.size() - 441 * 4, slstandin_queued_bytes(p.obj));
    EXPECT_EQ(10u, p.position());

    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PAUSED));
    slstandin_advance_ms(200);
    EXPECT_EQ(buf.size() - 441 * 4, slstandin_queued_bytes(p.obj));
    // A pause holds both the queue and the position, unlike a stop, which sets the position back
    // to 0.
    EXPECT_EQ(10u, p.position());

    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PLAYING));
    slstandin_advance_ms(250);
    // The 10 ms from before the pause count as well: 10 + 250 = 260.
    EXPECT_EQ(260u, p.position());

    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_STOPPED));
    EXPECT_EQ(0u, p.position());
    // 0 is not a play state, so the check below passes only if the call really writes the value.
    SLuint32 state = 0;
    ASSERT_EQ(SL_RESULT_SUCCESS, (*p.play)->GetPlayState(p.play, &state));
    EXPECT_EQ(SL_PLAYSTATE_STOPPED, state);
}

TEST_F(StandinQueue, PositionStandsStillWhileTheQueueIsEmpty) {
    SlesRig rig;
    SlesPlayer p(rig, 22050, 1);
    ASSERT_TRUE(p.ok());
    // Playing begins on an empty queue; the buffer that arrives afterwards is consumed without
    // another state change.
    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PLAYING));
    const std::vector<uint8_t> buf = patternPcm(2205, 1, 3);  // 100 ms
    ASSERT_EQ(SL_RESULT_SUCCESS, p.enqueue(buf));
    slstandin_advance_ms(500);
    // The position counts audio consumed, not time passed: 500 ms went by, but the buffer held
    // just 100 ms.
    EXPECT_EQ(100u, p.position());
    EXPECT_EQ(0u, p.queued());
    EXPECT_EQ(2205u * 2, p.recorded().size());
}

TEST_F(StandinQueue, StopFlushesTheQueueOnlyWhenSwitchedOn) {
    SlesRig rig;
    const std::vector<uint8_t> buf = patternPcm(4410, 2, 4);  // 100 ms
    // -1: the default after a reset, which keeps the queue as a phone does.
    for (int setting : {-1, 1, 0}) {
        // Names the setting in a failure message, since the same checks run for three settings.
        SCOPED_TRACE(setting);
        // The default has to be tried first, because nothing inside the loop undoes a setting. The
        // final 0 shows that the switch can also be turned off again.
        if (setting >= 0) slstandin_set_stop_flushes(setting);
        const bool flushes = setting == 1;
        // A fresh player for each setting starts with an empty record and a position of 0.
        SlesPlayer p(rig, 44100, 2);
        ASSERT_TRUE(p.ok());
        ASSERT_EQ(SL_RESULT_SUCCESS, p.enqueue(buf));
        ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PLAYING));
        slstandin_advance_ms(40);
        ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_STOPPED));
        // The buffer is 40 ms into its 100 ms at the stop. A partly played buffer still takes a
        // slot, hence 1 when the queue is kept.
        EXPECT_EQ(flushes ? 0u : 1u, p.queued());
        ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PLAYING));
        slstandin_advance_ms(100);
        // Kept buffers play on from where they stopped; the position restarts at 0.
        EXPECT_EQ(flushes ? 0u : 60u, p.position());
        // With a flush just the first 40 ms were heard, 1764 frames or 7056 bytes. Without one the
        // remaining 60 ms follow and the record reaches the full 17640 bytes.
        EXPECT_EQ(flushes ? 1764u * 4 : buf.size(), p.recorded().size());
    }
}

TEST_F(StandinQueue, BufferQueueCallbackIsRegisteredOnlyWhileStopped) {
    SlesRig rig;
    SlesPlayer p(rig, 44100, 2);
    ASSERT_TRUE(p.ok());
    struct Counter {
        // The two counters are separate contexts for the same function, so the counts tell which
        // registration was in force.
        int calls = 0;
        static void onBuffer(SLAndroidSimpleBufferQueueItf, void* ctx) {
            ++static_cast<Counter*>(ctx)->calls;
        }
    } first, second;
    ASSERT_EQ(SL_RESULT_SUCCESS, (*p.bq)->RegisterCallback(p.bq, &Counter::onBuffer, &first));
    const std::vector<uint8_t> buf = patternPcm(441, 2, 11);  // 10 ms
    struct Case {
        SLuint32 state;
        SLresult expected;
    };
    // The stopped case comes last for a reason: it leaves the player in the state that the
    // registration after the loop needs.
    const Case cases[] = {{SL_PLAYSTATE_PLAYING, SL_RESULT_PRECONDITIONS_VIOLATED},
                          {SL_PLAYSTATE_PAUSED, SL_RESULT_PRECONDITIONS_VIOLATED},
                          {SL_PLAYSTATE_STOPPED, SL_RESULT_SUCCESS}};
    // Nothing is queued during the loop, so no callback runs and both counters stay at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(c.state));
        EXPECT_EQ(c.expected, (*p.bq)->RegisterCallback(p.bq, &Counter::onBuffer, &second));
    }
    // The refused registrations left the first callback in place until the
    // stopped player took the second.
    ASSERT_EQ(SL_RESULT_SUCCESS, (*p.bq)->RegisterCallback(p.bq, &Counter::onBuffer, &first));
    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PLAYING));
    // The refused call comes before the buffer is queued. If it replaced the context all the same,
    // the callback would land in second.
    EXPECT_EQ(SL_RESULT_PRECONDITIONS_VIOLATED, (*p.bq)->RegisterCallback(p.bq, &Counter::onBuffer, &second));
    ASSERT_EQ(SL_RESULT_SUCCESS, p.enqueue(buf));
    // 20 ms covers the 10 ms buffer completely. The advance returns after the callback has run, so
    // the plain int counters can be read here.
    ASSERT_EQ(0, slstandin_advance_ms(20));
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(0, second.calls);
}

// The inner block makes the player and then the rig go out of scope before the last check, which
// expects the object count to be back at its starting value.
TEST_F(StandinQueue, ObjectRulesAndInspection) {
    {
        SlesRig rig;
        ASSERT_TRUE(rig.ok());
        EXPECT_EQ(1, slstandin_engine_thread_safe());
        SlesPlayer p(rig, 22050, 1);
        ASSERT_TRUE(p.ok());
        // The three objects are the engine, the output mix and the player.
        EXPECT_EQ(baseline_ + 3, slstandin_live_objects());
        // The player was realised when it was built, and a second Realize is refused.
        EXPECT_EQ(SL_RESULT_PRECONDITIONS_VIOLATED, (*p.obj)->Realize(p.obj, SL_BOOLEAN_FALSE));

        SLDataFormat_PCM seen;
        ASSERT_EQ(1, slstandin_pcm_format(p.obj, &seen));
        EXPECT_EQ(1u, seen.numChannels);
        // OpenSL ES gives rates in millihertz: 22050 Hz is 22050000.
        EXPECT_EQ(22050000u, seen.samplesPerSec);
        EXPECT_EQ(SL_SPEAKER_FRONT_CENTER, seen.channelMask);

        EXPECT_EQ(0, slstandin_stereo_position_enabled(p.obj));
        EXPECT_EQ(SL_RESULT_SUCCESS, (*p.volume)->EnableStereoPosition(p.volume, SL_BOOLEAN_TRUE));
        EXPECT_EQ(1, slstandin_stereo_position_enabled(p.obj));
        EXPECT_EQ(SL_RESULT_SUCCESS, (*p.volume)->SetVolumeLevel(p.volume, -602));
        EXPECT_EQ(SL_RESULT_PARAMETER_INVALID, (*p.volume)->SetVolumeLevel(p.volume, 1));
        // The refused level of +1 millibel leaves the earlier -602 in place. The unknown play
        // state 7 below is treated alike, and the player stays stopped.
        EXPECT_EQ(-602, slstandin_volume_level(p.obj));
        EXPECT_EQ(SL_RESULT_PARAMETER_INVALID, p.setState(7));
        EXPECT_EQ(SL_PLAYSTATE_STOPPED, slstandin_play_state(p.obj));

        // Seek is a file player's interface; a buffer-queue player has none.
        SLSeekItf seek = nullptr;
        EXPECT_EQ(SL_RESULT_FEATURE_UNSUPPORTED, (*p.obj)->GetInterface(p.obj, SL_IID_SEEK, &seek));

        EXPECT_EQ(1u, slstandin_player_count());
        EXPECT_EQ(p.obj, slstandin_player_at(0));
        // An index past the last player gives null, so a caller can walk the list until it ends.
        EXPECT_EQ(nullptr, slstandin_player_at(1));

        // An unrealised object hands out no interface.
        SLObjectItf mix2 = nullptr;
        // No wrapper owns this mix, so it is destroyed by hand below; otherwise the final count
        // would be one too high.
        ASSERT_EQ(SL_RESULT_SUCCESS, (*rig.engine)->CreateOutputMix(rig.engine, &mix2, 0, nullptr, nullptr));
        void* itf = nullptr;
        EXPECT_EQ(SL_RESULT_PRECONDITIONS_VIOLATED, (*mix2)->GetInterface(mix2, SL_IID_OBJECT, &itf));
        (*mix2)->Destroy(mix2);
    }
    EXPECT_EQ(baseline_, slstandin_live_objects());
}

TEST_F(StandinQueue, CreateAudioPlayerRefusesWhatItCannotPlay) {
    SlesRig rig;
    ASSERT_TRUE(rig.ok());
    // The values go straight into the locator and format structs below. The one bits value fills
    // both the sample size and the container size, so the two cannot disagree in these cases.
    struct Case {
        const char* what;
        SLuint32 channels, milliHz, bits, mask, endian, buffers;
        bool realisedMix;
        SLresult expected;
    };
    const SLuint32 fc = SL_SPEAKER_FRONT_CENTER, st = SL_SPEAKER_FRONT_LEFT | SL_SPEAKER_FRONT_RIGHT;
    // The first two rows are accepted. Each refused row differs from the first in a single value,
    // so its result can be put down to that value. The rate in Hz, for instance, passes 44100
    // where the constant holds 44100000 millihertz.
    const Case cases[] = {
        {"stereo 44.1 kHz", 2, SL_SAMPLINGRATE_44_1, 16, st, SL_BYTEORDER_LITTLEENDIAN, 2, true,
         SL_RESULT_SUCCESS},
        {"mono 8 kHz", 1, SL_SAMPLINGRATE_8, 16, fc, SL_BYTEORDER_LITTLEENDIAN, 2, true, SL_RESULT_SUCCESS},
        {"three channels", 3, SL_SAMPLINGRATE_44_1, 16, st, SL_BYTEORDER_LITTLEENDIAN, 2, true,
         SL_RESULT_CONTENT_UNSUPPORTED},
        {"rate in Hz", 2, 44100, 16, st, SL_BYTEORDER_LITTLEENDIAN, 2, true, SL_RESULT_CONTENT_UNSUPPORTED},
        {"8-bit", 2, SL_SAMPLINGRATE_44_1, 8, st, SL_BYTEORDER_LITTLEENDIAN, 2, true,
         SL_RESULT_CONTENT_UNSUPPORTED},
        {"mono with a stereo mask", 1, SL_SAMPLINGRATE_44_1, 16, st, SL_BYTEORDER_LITTLEENDIAN, 2, true,
         SL_RESULT_PARAMETER_INVALID},
        {"big-endian", 2, SL_SAMPLINGRATE_44_1, 16, st, SL_BYTEORDER_BIGENDIAN, 2, true,
         SL_RESULT_CONTENT_UNSUPPORTED},
        {"no buffers", 2, SL_SAMPLINGRATE_44_1, 16, st, SL_BYTEORDER_LITTLEENDIAN, 0, true,
         SL_RESULT_PARAMETER_INVALID},
        {"unrealised mix", 2, SL_SAMPLINGRATE_44_1, 16, st, SL_BYTEORDER_LITTLEENDIAN, 2, false,
         SL_RESULT_PARAMETER_INVALID},
    };
    // This mix is created but never realised, for the last row.
    SLObjectItf rawMix = nullptr;
    ASSERT_EQ(SL_RESULT_SUCCESS, (*rig.engine)->CreateOutputMix(rig.engine, &rawMix, 0, nullptr, nullptr));
    // Taken after rawMix was made, so that mix is in both counts and has to outlive the
    // comparison.
    const SLuint32 before = slstandin_live_objects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Source and sink hold pointers to these locals, which therefore have to stay in scope
        // until CreateAudioPlayer returns.
        SLDataLocator_AndroidSimpleBufferQueue loc = {SL_DATALOCATOR_ANDROIDSIMPLEBUFFERQUEUE, c.buffers};
        SLDataFormat_PCM fmt = {SL_DATAFORMAT_PCM, c.channels, c.milliHz, c.bits, c.bits, c.mask, c.endian};
        SLDataSource src = {&loc, &fmt};
        SLDataLocator_OutputMix mixLoc = {SL_DATALOCATOR_OUTPUTMIX, c.realisedMix ? rig.mixObj : rawMix};
        SLDataSink sink = {&mixLoc, nullptr};
        const SLInterfaceID ids[1] = {SL_IID_ANDROIDSIMPLEBUFFERQUEUE};
        const SLboolean req[1] = {SL_BOOLEAN_TRUE};
        // Starts null so that the test below can tell whether a player was made. Destroying the
        // accepted ones keeps the object count level from row to row.
        SLObjectItf player = nullptr;
        EXPECT_EQ(c.expected,
                  (*rig.engine)->CreateAudioPlayer(rig.engine, &player, &src, &sink, 1, ids, req));
        if (player != nullptr) (*player)->Destroy(player);
    }
    EXPECT_EQ(before, slstandin_live_objects());
    (*rawMix)->Destroy(rawMix);
}

TEST_F(StandinQueue, CallsThroughUnknownInterfacesFailWithoutTouchingAnything) {
    SlesRig rig;
    SlesPlayer p(rig, 44100, 2);
    ASSERT_TRUE(p.ok());
    // A copy of the method table at another address is not an interface of ours.
    const SLAndroidSimpleBufferQueueItf_* bqTable = *p.bq;
    // A call through this pointer reaches the real functions, but with the address of a local
    // variable as the interface. It can be refused only by looking at that address, since the
    // method table is genuine.
    const SLAndroidSimpleBufferQueueItf fakeBq = &bqTable;
    const SLObjectItf_* objTable = *p.obj;
    const SLObjectItf fakeObj = &objTable;
    const std::vector<uint8_t> buf = patternPcm(10, 2, 5);
    const SLuint32 live = slstandin_live_objects();

    // The arguments are valid, 10 frames of 4 bytes, so the interface pointer is the sole reason
    // for the refusal.
    EXPECT_EQ(SL_RESULT_PRECONDITIONS_VIOLATED, (*fakeBq)->Enqueue(fakeBq, buf.data(), 40));
    EXPECT_EQ(SL_RESULT_PRECONDITIONS_VIOLATED, (*fakeObj)->Realize(fakeObj, SL_BOOLEAN_FALSE));
    (*fakeObj)->Destroy(fakeObj);
    // Destroy only through the object interface itself.
    (*p.obj)->Destroy(reinterpret_cast<SLObjectItf>(p.play));
    // One Enqueue, one Realize and two Destroy calls. Destroy returns nothing, so this counter and
    // the unchanged object count are the only signs that it was refused.
    EXPECT_EQ(4u, slstandin_stale_calls());
    EXPECT_EQ(live, slstandin_live_objects());
    EXPECT_EQ(0u, p.queued());
}

TEST_F(StandinQueue, InjectedFailuresHitTheNamedCallsOnly) {
    SlesRig rig;
    SlesPlayer p(rig, 44100, 2);
    ASSERT_TRUE(p.ok());
    const std::vector<uint8_t> buf = patternPcm(100, 2, 6);

    // Skip two calls, then fail two with the chosen code, then pass again.
    ASSERT_EQ(0, slstandin_inject_failure("SetPlayState", 2, 2, SL_RESULT_RESOURCE_ERROR));
    const SLresult expected[] = {SL_RESULT_SUCCESS, SL_RESULT_SUCCESS, SL_RESULT_RESOURCE_ERROR,
                                 SL_RESULT_RESOURCE_ERROR, SL_RESULT_SUCCESS};
    // Pausing a paused player is allowed, so the same call can be repeated and each result depends
    // on the injection alone.
    for (SLresult e : expected) EXPECT_EQ(e, p.setState(SL_PLAYSTATE_PAUSED));

    // A failed call does nothing.
    ASSERT_EQ(0, slstandin_fail_next("Enqueue", 1, SL_RESULT_BUFFER_INSUFFICIENT));
    // The queue is empty here, so this code comes from the injection and not from a full queue.
    EXPECT_EQ(SL_RESULT_BUFFER_INSUFFICIENT, p.enqueue(buf));
    EXPECT_EQ(0u, p.queued());
    EXPECT_EQ(SL_RESULT_SUCCESS, p.enqueue(buf));

    // "BufferQueue.GetState" leaves Object.GetState alone; "GetState" hits both.
    ASSERT_EQ(0, slstandin_fail_next("BufferQueue.GetState", 1, SL_RESULT_INTERNAL_ERROR));
    SLuint32 objState = 0;
    EXPECT_EQ(SL_RESULT_SUCCESS, (*p.obj)->GetState(p.obj, &objState));
    // When the state call fails, queued() is expected to return 99, a count that a two-buffer
    // queue cannot reach.
    EXPECT_EQ(99u, p.queued());
    ASSERT_EQ(0, slstandin_fail_next("GetState", 2, SL_RESULT_INTERNAL_ERROR));
    // The bare name shares its two failures between the interfaces: this call uses the first and
    // queued() the second, after which the real count of 1 is back.
    EXPECT_EQ(SL_RESULT_INTERNAL_ERROR, (*p.obj)->GetState(p.obj, &objState));
    EXPECT_EQ(99u, p.queued());
    EXPECT_EQ(1u, p.queued());

    // Creation calls fail too, and leave no object behind.
    const SLuint32 live = slstandin_live_objects();
    ASSERT_EQ(0, slstandin_fail_next("CreateAudioPlayer", 1, SL_RESULT_MEMORY_FAILURE));
    // The constructor does not stop the test when creation fails; it keeps the code in
    // createResult for the check below.
    SlesPlayer q(rig, 44100, 2);
    EXPECT_EQ(SL_RESULT_MEMORY_FAILURE, q.createResult);
    EXPECT_EQ(live, slstandin_live_objects());
    ASSERT_EQ(0, slstandin_fail_next("slCreateEngine", 1, SL_RESULT_RESOURCE_ERROR));
    SLObjectItf eng = nullptr;
    EXPECT_EQ(SL_RESULT_RESOURCE_ERROR, slCreateEngine(&eng, 0, nullptr, 0, nullptr, nullptr));

    // The five calls made in the loop above, with the two that were made to fail counted as well.
    // The full name and the bare name give the same number.
    EXPECT_EQ(5u, slstandin_call_count("Play.SetPlayState"));
    EXPECT_EQ(5u, slstandin_call_count("SetPlayState"));
    // Success is not a failure code and a null name matches no call, so both requests are refused.
    EXPECT_EQ(-1, slstandin_fail_next("Enqueue", 1, SL_RESULT_SUCCESS));
    EXPECT_EQ(-1, slstandin_fail_next(nullptr, 1, SL_RESULT_INTERNAL_ERROR));
}

}  // namespace
