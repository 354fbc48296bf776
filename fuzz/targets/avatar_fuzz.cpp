// A model avatar loaded with the stage: the model and its motion from files
// (input: u32 big-endian model length, the model, then the motion; an empty
// motion names none), posed over a few judge frames, then released.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/framework/QelModelDataManager.h"
#include "engine/host/JNILib.h"
#include "game/VeskAvatarAssets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 1 << 20) return 0;
    const size_t modelSize =
        (size_t{data[0]} << 24) | (size_t{data[1]} << 16) | (size_t{data[2]} << 8) | data[3];
    if (modelSize > size - 4) return 0;
    vesk_fuzz::ScratchDir& dir = vesk_fuzz::ScratchDir::get();
    const size_t motionSize = size - 4 - modelSize;
    if (dir.put("avatar.vkmo", data + 4, modelSize).empty() ||
        dir.put("avatar.vksc", data + 4 + modelSize, motionSize).empty())
        return 0;
    JNILib::setResourcePath(dir.path().c_str());

    QelModelDataManager cache;
    cache.Initialize();
    cache.Create(2, 2);
    {
        VeskAvatarAssets avatar;
        VeskAvatarFiles files;
        files.kind = VeskAvatarAssets::kModel;
        files.modelOrUV = "avatar.vkmo";
        files.sceneOrEffect = motionSize > 0 ? "avatar.vksc" : nullptr;
        if (avatar.load(files, nullptr, cache)) {
            for (int frame : {0, 1, 59, 60, 3600, -5}) avatar.setFrame(frame, 16.666666f);
        }
        avatar.release();
    }
    cache.Release();
    JNILib::setResourcePath("");
    return 0;
}
