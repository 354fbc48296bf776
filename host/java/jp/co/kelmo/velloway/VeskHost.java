package jp.co.kelmo.velloway;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;

/**
 * Entry of the launcher: loads the library through this class's loader (so the natives of the host classes
 * resolve) and makes the activity.
 */
public final class VeskHost {
    private VeskHost() {}

    /** Empty when the library loaded, else the reason. */
    public static String loadLibrary(String path) {
        try {
            System.load(path);
            return "";
        } catch (Throwable t) {
            String m = t.getMessage();
            return t.getClass().getName() + (m == null ? "" : ": " + m);
        }
    }

    public static MainActivity createActivity() { return new MainActivity(); }

    /** The C symbols of every native the host classes declare (short JNI names; none is overloaded). */
    public static String[] declaredNatives() {
        Class<?>[] classes = {JNILib.class, MainActivity.class, VeskPreferences.class, VeskConnect.class,
            VeskPurchase.class, WebViewWithIAP.class};
        ArrayList<String> out = new ArrayList<>();
        for (Class<?> c : classes) {
            for (Method m : c.getDeclaredMethods()) {
                if (!Modifier.isNative(m.getModifiers())) continue;
                String cls = c.getName().replace("_", "_1").replace('.', '_');
                out.add("Java_" + cls + "_" + m.getName().replace("_", "_1"));
            }
        }
        return out.toArray(new String[0]);
    }
}
