package jp.co.kelmo.velloway;

import java.util.HashSet;

/** What the host answers. Set by the launcher's options or by tests; reset() restores the defaults. */
public final class HostConfig {
    public static final int GLYPH_FONT = 0;
    public static final int GLYPH_FIXED = 1;
    public static final int GLYPH_NONE = 2;
    public static final int GLYPH_SHORT = 3;

    private static final Object lock = new Object();
    private static String modelName = "vesk-host";
    private static String osVersion = "14";
    private static String versionName = "2.0.9";
    private static int glyphMode = GLYPH_FONT;
    private static Integer connectionResult = null;
    private static String connectionReply = null;
    private static int connectionTimeoutMs = 15000;
    private static boolean workerDelivery = false;
    private static String cacheDir = null;
    private static String resourceDir = null;
    private static final HashSet<String> throwing = new HashSet<>();

    private HostConfig() {}

    /**
     * Keys: "model", "osVersion", "versionName", "glyph" (font, fixed, none or short), "connectionResult" (empty:
     * real HTTP transfers, the default; a number: the outcome reported for every transfer, without a
     * network), "connectionReply" (the reply text of those outcomes; null: none), "connectionTimeoutMs" (connect
     * and read time-out of a transfer), "connectionDelivery" ("frame": outcomes before the next frame, the
     * default; "worker": from a thread of the transfer), "cacheDir" and "resourceDir" (where downloads may
     * land), "throw" (the name of a host method the library calls, which
     * throws from now on; empty clears the list), "saveDir" (where the preference string is kept; empty keeps
     * it in memory), "preference" (the stored preference string; null removes it). Returns false for an
     * unknown key or value.
     */
    public static boolean set(String key, String value) {
        if (key == null) return false;
        synchronized (lock) {
            switch (key) {
                case "model":
                    modelName = value;
                    return true;
                case "osVersion":
                    osVersion = value;
                    return true;
                case "versionName":
                    versionName = value;
                    return true;
                case "glyph":
                    if ("font".equals(value))
                        glyphMode = GLYPH_FONT;
                    else if ("fixed".equals(value))
                        glyphMode = GLYPH_FIXED;
                    else if ("none".equals(value))
                        glyphMode = GLYPH_NONE;
                    else if ("short".equals(value))
                        glyphMode = GLYPH_SHORT;
                    else
                        return false;
                    return true;
                case "connectionResult":
                    if (value == null || value.isEmpty()) {
                        connectionResult = null;
                        return true;
                    }
                    try {
                        connectionResult = Integer.parseInt(value);
                    } catch (NumberFormatException e) {
                        return false;
                    }
                    return true;
                case "connectionReply":
                    connectionReply = value;
                    return true;
                case "connectionTimeoutMs":
                    try {
                        int ms = Integer.parseInt(value);
                        if (ms <= 0) return false;
                        connectionTimeoutMs = ms;
                    } catch (NumberFormatException e) {
                        return false;
                    }
                    return true;
                case "connectionDelivery":
                    if ("frame".equals(value))
                        workerDelivery = false;
                    else if ("worker".equals(value))
                        workerDelivery = true;
                    else
                        return false;
                    return true;
                case "cacheDir":
                    cacheDir = value;
                    return true;
                case "resourceDir":
                    resourceDir = value;
                    return true;
                case "throw":
                    if (value == null || value.isEmpty())
                        throwing.clear();
                    else if (HostRecorder.isHostMethod(value))
                        throwing.add(value);
                    else
                        return false;
                    return true;
                default:
                    break;
            }
        }
        if (key.equals("saveDir")) return VeskPreferences.setSaveDir(value);
        if (key.equals("preference")) return VeskPreferences.setStored(value);
        return false;
    }

    public static void reset() {
        synchronized (lock) {
            modelName = "vesk-host";
            osVersion = "14";
            versionName = "2.0.9";
            glyphMode = GLYPH_FONT;
            connectionResult = null;
            connectionReply = null;
            connectionTimeoutMs = 15000;
            workerDelivery = false;
            cacheDir = null;
            resourceDir = null;
            throwing.clear();
        }
        VeskPreferences.resetHost();
        HostLoop.reset();
    }

    static boolean shouldThrow(String method) {
        synchronized (lock) {
            return throwing.contains(method);
        }
    }

    static String modelName() {
        synchronized (lock) {
            return modelName;
        }
    }

    static String osVersion() {
        synchronized (lock) {
            return osVersion;
        }
    }

    static String versionName() {
        synchronized (lock) {
            return versionName;
        }
    }

    static int glyphMode() {
        synchronized (lock) {
            return glyphMode;
        }
    }

    static Integer connectionResult() {
        synchronized (lock) {
            return connectionResult;
        }
    }

    static String connectionReply() {
        synchronized (lock) {
            return connectionReply;
        }
    }

    static int connectionTimeoutMs() {
        synchronized (lock) {
            return connectionTimeoutMs;
        }
    }

    static boolean workerDelivery() {
        synchronized (lock) {
            return workerDelivery;
        }
    }

    static String cacheDir() {
        synchronized (lock) {
            return cacheDir;
        }
    }

    static String resourceDir() {
        synchronized (lock) {
            return resourceDir;
        }
    }
}
