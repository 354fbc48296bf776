package jp.co.kelmo.velloway;

import java.util.ArrayList;

/** The store object. Without a network the product request ends in a failed answer on the next frame. */
public class VeskPurchase {
    private final ArrayList<String> productIds = new ArrayList<>();

    public native void onConnectionResult(int result, int success);

    public void addProductId(String id, boolean first) {
        HostRecorder.record("addProductId", id, first);
        synchronized (productIds) {
            if (first) productIds.clear();
            productIds.add(id);
        }
    }

    public void requestGetProductData(boolean flag) {
        HostRecorder.record("requestGetProductData", flag);
        HostLoop.post(
            () -> HostLoop.callNative("VeskPurchase.onConnectionResult", () -> onConnectionResult(1, 0)));
    }
}
