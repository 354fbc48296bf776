package jp.co.kelmo.velloway;

import android.content.Context;

/** The activity the library keeps: its instance methods are the host calls of a phone's activity. */
public class MainActivity extends Context {
    private static final Object lock = new Object();
    private static boolean loadingDialog = false;
    private static boolean micOn = false;
    private static boolean periodicGC = true;
    private static boolean closePending = false;

    private VeskConnect mNetwork = new VeskConnect();
    private WebViewWithIAP mIAP = new WebViewWithIAP();
    private VeskPurchase purchase = new VeskPurchase();

    public MainActivity() {}

    public native void setInstanceToJNI(MainActivity activity);

    public native int onDispatchBackKeyEvent(int flag);

    public void loadingDialogRequest(boolean show) {
        HostRecorder.record("loadingDialogRequest", show);
        synchronized (lock) {
            loadingDialog = show;
        }
    }

    public boolean isLoadingDialogShow() {
        HostRecorder.record("isLoadingDialogShow");
        synchronized (lock) {
            return loadingDialog;
        }
    }

    public void toBrowser(String url, boolean flag) { HostRecorder.record("toBrowser", url, flag); }

    public void toMailer(String url, boolean flag) { HostRecorder.record("toMailer", url, flag); }

    public void micActionRequest(boolean on) {
        HostRecorder.record("micActionRequest", on);
        synchronized (lock) {
            micOn = on;
        }
    }

    public void setPeriodicGC(boolean on) {
        HostRecorder.record("setPeriodicGC", on);
        synchronized (lock) {
            periodicGC = on;
        }
    }

    public String getVersionName() {
        HostRecorder.record("getVersionName");
        return HostConfig.versionName();
    }

    public void connectionRegister(String url, String appVersion, String deviceId, String terminalId) {
        HostRecorder.record("connectionRegister", url, appVersion, deviceId, terminalId);
    }

    public void openWebViewGET(String url) {
        HostRecorder.record("openWebViewGET", url);
        closeWebViewLater();
    }

    public void openWebViewPOST(String url, String body) {
        HostRecorder.record("openWebViewPOST", url, body);
        closeWebViewLater();
    }

    public void openShopWebView(String url, boolean flag, String text) {
        HostRecorder.record("openShopWebView", url, flag, text);
        closeWebViewLater();
    }

    public void closeWebView() {
        HostRecorder.record("closeWebView");
        closeWebViewLater();
    }

    public VeskPurchase getPurchase() {
        HostRecorder.record("getPurchase");
        return purchase;
    }

    public void noahBannerRequest(boolean show) { HostRecorder.record("noahBannerRequest", show); }

    public void noahOfferRequest(String id) { HostRecorder.record("noahOfferRequest", id); }

    public static boolean isMicOn() {
        synchronized (lock) {
            return micOn;
        }
    }

    // Without a network no page loads: the view closes again on the next frame, once however often it was
    // asked.
    private static void closeWebViewLater() {
        synchronized (lock) {
            if (closePending) return;
            closePending = true;
        }
        HostLoop.post(() -> {
            synchronized (lock) {
                if (!closePending) return;
                closePending = false;
            }
            HostLoop.callNative("JNILib.onWebViewClose", JNILib::onWebViewClose);
        });
    }

    static void resetHost() {
        synchronized (lock) {
            loadingDialog = false;
            micOn = false;
            periodicGC = true;
            closePending = false;
        }
        VeskConnect.resetHost();
    }
}
