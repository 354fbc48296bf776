package jp.co.kelmo.velloway;

/** The shop object: collects the texts the library hands over before it opens the shop view. */
public class WebViewWithIAP {
    private final String[] texts = new String[18];

    public native int getItemNum(int item);

    public native String encryptCBC(String text);

    public native String decryptCBC(String text);

    public void setString(int key, String text) {
        HostRecorder.record("setString", key, text);
        synchronized (texts) {
            if (key >= 0 && key < texts.length) texts[key] = text;
        }
    }
}
