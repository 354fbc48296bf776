package jp.co.kelmo.velloway;

import android.content.Context;

/** Address queries; a host without a network answers with fixed local values. */
public class NetworkUtil {
    public static String getMacAddress(Context context) {
        HostRecorder.record("getMacAddress", context == null ? null : "context");
        return "02:00:00:00:00:00";
    }

    public static String getIpAddress(Context context) {
        HostRecorder.record("getIpAddress", context == null ? null : "context");
        return "127.0.0.1";
    }
}
