import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

/**
 * javax.crypto AES/CBC/NoPadding on the query of bench/net/QueryCipherBench.cpp, with the same zero fill and
 * lowercase hex: the reference the native benchmark's figures are compared with. Prints ns per query.
 */
public final class QueryCipherTiming {
    private static final String QUERY =
            "os=android&os_ver=13&tid=0200000000a1&vid=5f0c6d2e-94b1-4c1f-8a7e-3d2b9c0e1f42"
                    + "&sid=8d41f07a3c9e2b65&ver=2.1.0&lang=en&stts=1&id=12&mode=2"
                    + "TTTTTTTTTTTTTTTTT";
    private static final char[] DIGITS = "0123456789abcdef".toCharArray();

    private static String encrypt(Cipher cipher, SecretKeySpec key, IvParameterSpec iv, String text)
            throws Exception {
        byte[] plain = text.getBytes("UTF-8");
        byte[] filled = new byte[(plain.length + 15) / 16 * 16];
        System.arraycopy(plain, 0, filled, 0, plain.length);
        cipher.init(Cipher.ENCRYPT_MODE, key, iv);
        byte[] out = cipher.doFinal(filled);
        char[] hex = new char[out.length * 2];
        for (int i = 0; i < out.length; ++i) {
            hex[2 * i] = DIGITS[(out[i] >> 4) & 15];
            hex[2 * i + 1] = DIGITS[out[i] & 15];
        }
        return new String(hex);
    }

    public static void main(String[] args) throws Exception {
        SecretKeySpec key = new SecretKeySpec("0123456789abcdef0123456789abcde\0".getBytes("UTF-8"), "AES");
        IvParameterSpec iv = new IvParameterSpec("0123456789abcde\0".getBytes("UTF-8"));
        Cipher cipher = Cipher.getInstance("AES/CBC/NoPadding");
        int sink = 0;
        for (int i = 0; i < 200_000; ++i) sink += encrypt(cipher, key, iv, QUERY).length();  // warm-up
        for (int round = 0; round < 5; ++round) {
            final int n = 500_000;
            long start = System.nanoTime();
            for (int i = 0; i < n; ++i) sink += encrypt(cipher, key, iv, QUERY).length();
            long ns = System.nanoTime() - start;
            System.out.printf("javax.crypto encrypt of the query: %.1f ns%n", (double) ns / n);
        }
        if (sink == 42) System.out.println();
    }
}
