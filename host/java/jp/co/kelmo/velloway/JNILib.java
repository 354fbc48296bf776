package jp.co.kelmo.velloway;

/** The library's main entry points, and the static host methods it calls on this class. */
public class JNILib {
    public static native boolean isLibraryLoaded();

    public static native void setApiLevel(int level);

    public static native void setPublisherType(int type);

    public static native void setResourcePath(String path);

    public static native void setSavePath(String path);

    public static native void setCachePath(String path);

    public static native void setObbPath(String main, String patch);

    public static native void setLocale(String locale);

    public static native void setDensity(float density);

    public static native void onCreate(int a, int b, int c);

    public static native void onSurfaceChanged(int width, int height);

    public static native void onSurfaceCreated();

    public static native void onInitialize();

    public static native void onDrawFrame(long elapsedMs);

    public static native void onFrameMove(long elapsedMs);

    public static native void onFrameDraw();

    public static native void onTouchEvent(int action, int id, float x, float y);

    public static native void onTouchEvents(int[] data);

    public static native void onSuspend(boolean suspended);

    public static native void onDestroy();

    public static native void onReceiveActionHeadsetPlug(boolean plugged);

    public static native void setMicVolume(float ignored, float level);

    public static native int getAudioSource();

    public static native void onWebViewClose();

    public static native boolean onWebViewShouldOverrideUrlLoading(String url);

    public static native void onWebViewReceivedError();

    public static native void onWebViewYfenAvatarBuyDidFinish(int avatar);

    public static native void onWebViewYfenItemBuyDidFinish(int item, int count);

    public static native void onWebViewYfenViewWillClose();

    public static native void onWebViewYfenAuditionRequest(int stage);

    public static native void onWebViewPreviewMusic(String name);

    public static String getBuildModelName() {
        HostRecorder.record("getBuildModelName");
        return HostConfig.modelName();
    }

    public static String getVersionOS() {
        HostRecorder.record("getVersionOS");
        return HostConfig.osVersion();
    }

    public static boolean checkSoundWeakDevice() {
        HostRecorder.record("checkSoundWeakDevice");
        return false;
    }
}
