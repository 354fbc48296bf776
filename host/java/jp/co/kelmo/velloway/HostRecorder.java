package jp.co.kelmo.velloway;

import java.util.ArrayList;

/**
 * Every call the library makes into the host, in order, with its arguments as text (null stays null) and the
 * host frame it arrived in. A method named in the configuration's throw list throws after being recorded.
 */
public final class HostRecorder {
    private static final class Call {
        final String method;
        final String[] args;
        final int frame;

        Call(String method, String[] args, int frame) {
            this.method = method;
            this.args = args;
            this.frame = frame;
        }
    }

    // Enough for any scripted run; a long interactive session keeps its first calls and counts the rest.
    static final int LIMIT = 200000;

    private static final ArrayList<Call> calls = new ArrayList<>();
    private static int frame = 0;
    private static int dropped = 0;

    private HostRecorder() {}

    public static void record(String method, Object... args) {
        String[] text = new String[args.length];
        for (int i = 0; i < args.length; ++i) text[i] = args[i] == null ? null : String.valueOf(args[i]);
        synchronized (calls) {
            if (calls.size() < LIMIT)
                calls.add(new Call(method, text, frame));
            else
                ++dropped;
        }
        if (HostConfig.shouldThrow(method)) throw new IllegalStateException("host told to fail in " + method);
    }

    public static void setFrame(int f) {
        synchronized (calls) {
            frame = f;
        }
    }

    public static int count() {
        synchronized (calls) {
            return calls.size();
        }
    }

    public static String method(int i) {
        synchronized (calls) {
            return i >= 0 && i < calls.size() ? calls.get(i).method : null;
        }
    }

    public static String[] args(int i) {
        synchronized (calls) {
            return i >= 0 && i < calls.size() ? calls.get(i).args.clone() : null;
        }
    }

    public static int frame(int i) {
        synchronized (calls) {
            return i >= 0 && i < calls.size() ? calls.get(i).frame : -1;
        }
    }

    /** Calls not kept because the limit was reached. */
    public static int dropped() {
        synchronized (calls) {
            return dropped;
        }
    }

    public static void clear() {
        synchronized (calls) {
            calls.clear();
            dropped = 0;
        }
    }
}
