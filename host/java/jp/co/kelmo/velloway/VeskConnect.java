package jp.co.kelmo.velloway;

/**
 * The connection object of a host without a network: every transfer ends in the configured outcome (a
 * failure, -1, unless set otherwise) and no reply. The outcome is reported on the rendering thread before the
 * next frame, or inside connectionWait for a synchronous request; a cancelled transfer is never reported.
 */
public class VeskConnect {
    private static final Object lock = new Object();
    private static boolean running = false;
    private static int generation = 0;

    public native void onConnectionResult(int result);

    private void start() {
        final int result = HostConfig.connectionResult();
        final int mine;
        synchronized (lock) {
            running = true;
            mine = ++generation;
        }
        HostLoop.post(() -> finish(mine, result));
    }

    private void finish(int which, int result) {
        synchronized (lock) {
            if (!running || which != generation) return;
            running = false;
        }
        HostLoop.callNative("VeskConnect.onConnectionResult", () -> onConnectionResult(result));
    }

    public void connectionGET(String url) {
        HostRecorder.record("connectionGET", url);
        start();
    }

    public void connectionPOST(String url, String method, String body) {
        HostRecorder.record("connectionPOST", url, method, body);
        start();
    }

    public void connectionDownload(String url, String cachePath, String resourcePath) {
        HostRecorder.record("connectionDownload", url, cachePath, resourcePath);
        start();
    }

    public void connectionDUMMY(String url) { HostRecorder.record("connectionDUMMY", url); }

    public void connectionCancel() {
        HostRecorder.record("connectionCancel");
        synchronized (lock) {
            running = false;
            ++generation;
        }
    }

    public void connectionWait() {
        HostRecorder.record("connectionWait");
        int which;
        synchronized (lock) {
            if (!running) return;
            which = generation;
        }
        finish(which, HostConfig.connectionResult());
    }

    public int connectionGetStatus() {
        HostRecorder.record("connectionGetStatus");
        synchronized (lock) {
            return running ? 1 : 0;
        }
    }

    public int connectionGetProgress() {
        HostRecorder.record("connectionGetProgress");
        return 0;
    }

    public byte[] connectionGetResultToByteArray() {
        HostRecorder.record("connectionGetResultToByteArray");
        return null;
    }

    static void resetHost() {
        synchronized (lock) {
            running = false;
            ++generation;
        }
    }
}
