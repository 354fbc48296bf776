package jp.co.kelmo.velloway;

import java.util.ArrayDeque;

/**
 * Work the host owes the library (transfer outcomes, web-view closes, product answers). A phone delivers
 * these on the rendering thread; here they run just before the next frame, in the order they were queued.
 */
public final class HostLoop {
    private static final ArrayDeque<Runnable> queue = new ArrayDeque<>();

    private HostLoop() {}

    static void post(Runnable r) {
        synchronized (queue) {
            queue.add(r);
        }
    }

    /** Runs what was queued before this call (work queued meanwhile waits for the next frame). */
    public static int beforeFrame(int frame) {
        HostRecorder.setFrame(frame);
        Runnable[] due;
        synchronized (queue) {
            due = queue.toArray(new Runnable[0]);
            queue.clear();
        }
        for (Runnable r : due) r.run();
        return due.length;
    }

    public static int pending() {
        synchronized (queue) {
            return queue.size();
        }
    }

    static void reset() {
        synchronized (queue) {
            queue.clear();
        }
        MainActivity.resetHost();
    }

    /** Calls a native of the library; a library that lacks it is noted instead of failing the host. */
    static void callNative(String name, Runnable call) {
        try {
            call.run();
        } catch (UnsatisfiedLinkError e) {
            HostRecorder.record("missingNative", name);
        }
    }
}
