package jp.co.kelmo.velloway;

import android.content.Context;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;
import java.util.HashMap;

/**
 * The host's key-value store. The library keeps its whole preference document under "DATA"; that one string
 * is also kept in a file of the save directory, written through a temporary file and a rename.
 */
public class VeskPreferences {
    static final String DATA_KEY = "DATA";
    static final String FILE_NAME = "host_preferences.xml";

    private static final Object lock = new Object();
    private static final HashMap<String, String> values = new HashMap<>();
    private static File saveDir = null;

    public static native void userPreferencesSave();

    public static native void userPreferencesSetString(String key, String value);

    public static native String userPreferencesGetString(String key);

    public static String getString(Context context, String key) {
        HostRecorder.record("getString", context == null ? null : "context", key);
        if (key == null) return null;
        synchronized (lock) {
            return values.get(key);
        }
    }

    public static void putString(Context context, String key, String value) {
        HostRecorder.record("putString", context == null ? null : "context", key, value);
        if (key == null) return;
        synchronized (lock) {
            if (value == null)
                values.remove(key);
            else
                values.put(key, value);
            if (key.equals(DATA_KEY)) persist(value);
        }
    }

    /** Takes the stored string from dir (when it holds one); null or empty keeps it in memory only. */
    static boolean setSaveDir(String dir) {
        synchronized (lock) {
            if (dir == null || dir.isEmpty()) {
                saveDir = null;
                return true;
            }
            File d = new File(dir);
            if (!d.isDirectory()) return false;
            saveDir = d;
            File f = new File(d, FILE_NAME);
            if (f.isFile()) {
                try {
                    values.put(DATA_KEY, new String(Files.readAllBytes(f.toPath()), StandardCharsets.UTF_8));
                } catch (IOException e) {
                    values.remove(DATA_KEY);
                }
            }
            return true;
        }
    }

    static boolean setStored(String value) {
        synchronized (lock) {
            if (value == null)
                values.remove(DATA_KEY);
            else
                values.put(DATA_KEY, value);
            return persist(value);
        }
    }

    /** The stored "DATA" string, or null. */
    public static String stored() {
        synchronized (lock) {
            return values.get(DATA_KEY);
        }
    }

    static void resetHost() {
        synchronized (lock) {
            values.clear();
            saveDir = null;
        }
    }

    private static boolean persist(String value) {
        if (saveDir == null) return true;
        File target = new File(saveDir, FILE_NAME);
        if (value == null) return !target.exists() || target.delete();
        File tmp = new File(saveDir, FILE_NAME + ".tmp");
        try (FileOutputStream out = new FileOutputStream(tmp)) {
            out.write(value.getBytes(StandardCharsets.UTF_8));
            out.flush();
            out.getFD().sync();
        } catch (IOException e) {
            tmp.delete();
            System.err.println("vesk-host: the preference file could not be written");
            return false;
        }
        try {
            Files.move(tmp.toPath(), target.toPath(), StandardCopyOption.REPLACE_EXISTING,
                StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            tmp.delete();
            System.err.println("vesk-host: the preference file could not be replaced");
            return false;
        }
        return true;
    }
}
