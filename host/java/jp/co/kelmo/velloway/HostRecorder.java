package jp.co.kelmo.velloway;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.Set;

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

    // Per method that threw on purpose: {count, first frame, last frame}, in order of the first throw.
    // Guarded, like the calls, by the lock of `calls`.
    private static final LinkedHashMap<String, int[]> thrown = new LinkedHashMap<>();

    private static final ArrayList<Call> calls = new ArrayList<>();
    private static int frame = 0;
    private static int dropped = 0;

    // The classes whose public methods the library calls; of those, the ones only the launcher and tests use.
    private static final Class<?>[] HOST_CLASSES = {JNILib.class, JNIActivity.class, MainActivity.class,
        NetworkUtil.class, VeskPreferences.class, VeskConnect.class, VeskPurchase.class, WebViewWithIAP.class};
    private static final Set<String> NOT_HOST_CALLS = Set.of("isMicOn", "stored");

    /** True when the library can call a host method of that name (one a throw can be set for). */
    public static boolean isHostMethod(String name) {
        if (name == null || NOT_HOST_CALLS.contains(name)) return false;
        for (Class<?> c : HOST_CLASSES) {
            for (Method m : c.getDeclaredMethods()) {
                int mod = m.getModifiers();
                if (Modifier.isPublic(mod) && !Modifier.isNative(mod) && m.getName().equals(name)) return true;
            }
        }
        return false;
    }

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
        if (HostConfig.shouldThrow(method)) {
            synchronized (calls) {
                int[] t = thrown.get(method);
                if (t == null)
                    thrown.put(method, new int[] {1, frame, frame});
                else {
                    ++t[0];
                    t[2] = frame;
                }
            }
            throw new IllegalStateException("host told to fail in " + method);
        }
    }

    /** The methods that threw on purpose, in order of their first throw. */
    public static String[] thrownMethods() {
        synchronized (calls) {
            return thrown.keySet().toArray(new String[0]);
        }
    }

    /** {times thrown, first frame, last frame} of a method from thrownMethods(); null for another. */
    public static int[] thrownStats(String method) {
        synchronized (calls) {
            int[] t = thrown.get(method);
            return t == null ? null : t.clone();
        }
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
            thrown.clear();
            dropped = 0;
        }
    }
}
