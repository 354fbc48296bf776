package jp.co.kelmo.velloway;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.HttpURLConnection;
import java.net.URI;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;

/**
 * The connection object: one HTTP transfer at a time on a thread of its own, with connect and read time-outs
 * of its own. Only addresses of this machine are reached (127.0.0.0/8, localhost, ::1); any other fails at
 * once, as on a host without a network, and redirects are not followed.
 *
 * <p>Outcomes: 1 a reply (HTTP 2xx, its bytes kept for connectionGetResultToByteArray), -1 no reply (refused,
 * time-out, HTTP error, cut off), -2 a download whose file could not be written (the status then stays -2).
 * An asynchronous outcome is reported on the rendering thread before the next frame (HostLoop), or, with
 * "connectionDelivery" "worker", straight from the transfer's own thread; a synchronous one inside
 * connectionWait. A cancelled transfer (also one replaced by a new request) is never reported.
 *
 * <p>Downloads are written only as files directly inside the cache and resource directories the host was
 * given ("cacheDir", "resourceDir"), first under a temporary name in the same directory, then renamed.
 *
 * <p>With "connectionResult" set to a number, every transfer ends with that outcome instead, without a
 * network, and with the "connectionReply" text as its reply bytes.
 */
public class VeskConnect {
    private static final int GET = 0;
    private static final int POST = 1;
    private static final int DOWNLOAD = 2;
    private static final int MAX_REPLY = 64 << 20;

    /** One transfer; its fields are guarded by lock. */
    private static final class Transfer {
        final int kind;
        final String url;
        final String method;
        final String body;
        final String cachePath;
        final String resourcePath;
        Thread thread = null;
        HttpURLConnection connection = null;
        boolean done = false;
        boolean cancelled = false;
        boolean delivered = false;
        boolean waited = false;
        int outcome = -1;
        byte[] bytes = null;
        int progress = 0;

        Transfer(int kind, String url, String method, String body, String cachePath, String resourcePath) {
            this.kind = kind;
            this.url = url;
            this.method = method;
            this.body = body;
            this.cachePath = cachePath;
            this.resourcePath = resourcePath;
        }
    }

    private static final Object lock = new Object();
    // Held while an outcome is reported, so that a cancel waits for a report already under way.
    private static final Object deliverLock = new Object();
    private static Transfer current = null;
    private static byte[] result = null;
    private static int status = 0;
    private static int lastProgress = 0;

    public native void onConnectionResult(int result);

    public void connectionGET(String url) {
        HostRecorder.record("connectionGET", url);
        start(new Transfer(GET, url, "GET", null, null, null));
    }

    public void connectionPOST(String url, String method, String body) {
        HostRecorder.record("connectionPOST", url, method, body);
        start(new Transfer(POST, url, method == null ? "POST" : method, body == null ? "" : body, null, null));
    }

    public void connectionDownload(String url, String cachePath, String resourcePath) {
        HostRecorder.record("connectionDownload", url, cachePath, resourcePath);
        start(new Transfer(DOWNLOAD, url, "GET", null, cachePath, resourcePath));
    }

    public void connectionDUMMY(String url) { HostRecorder.record("connectionDUMMY", url); }

    public void connectionCancel() {
        HostRecorder.record("connectionCancel");
        cancelCurrent();
    }

    public void connectionWait() {
        HostRecorder.record("connectionWait");
        Transfer t;
        synchronized (lock) {
            t = current;
            if (t == null) return;
            t.waited = true;
            // The transfer's own time-outs end it; this bound only keeps a stuck one from hanging the frame.
            long deadline = System.currentTimeMillis() + 2L * HostConfig.connectionTimeoutMs() + 5000;
            while (!t.done && !t.cancelled) {
                long left = deadline - System.currentTimeMillis();
                if (left <= 0) break;
                try {
                    lock.wait(left);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                    break;
                }
            }
            if (!t.done && !t.cancelled) {
                t.done = true;
                t.outcome = -1;
                t.bytes = null;
                if (t.connection != null) t.connection.disconnect();
            }
        }
        deliver(t, false);
    }

    public int connectionGetStatus() {
        HostRecorder.record("connectionGetStatus");
        synchronized (lock) {
            return current != null ? 1 : status;
        }
    }

    public int connectionGetProgress() {
        HostRecorder.record("connectionGetProgress");
        synchronized (lock) {
            return current != null ? current.progress : lastProgress;
        }
    }

    public byte[] connectionGetResultToByteArray() {
        HostRecorder.record("connectionGetResultToByteArray");
        synchronized (lock) {
            return result == null ? null : result.clone();
        }
    }

    static void resetHost() { cancelCurrent(); }

    private static void cancelCurrent() {
        HttpURLConnection open = null;
        synchronized (deliverLock) {
            synchronized (lock) {
                if (current != null) {
                    current.cancelled = true;
                    open = current.connection;
                    current = null;
                    status = 0;
                    lock.notifyAll();
                }
            }
        }
        if (open != null) open.disconnect();
    }

    private void start(Transfer t) {
        cancelCurrent();
        synchronized (lock) {
            current = t;
            result = null;
            status = 1;
            lastProgress = 0;
        }
        Integer canned = HostConfig.connectionResult();
        if (canned != null) {
            String reply = HostConfig.connectionReply();
            synchronized (lock) {
                t.done = true;
                t.outcome = canned;
                t.bytes = reply == null ? null : reply.getBytes(StandardCharsets.UTF_8);
            }
            report(t);
            return;
        }
        if (!isLocal(t.url)) {
            synchronized (lock) {
                t.done = true;
                t.outcome = -1;
            }
            report(t);
            return;
        }
        Thread worker = new Thread(() -> run(t), "VeskConnect");
        worker.setDaemon(true);
        synchronized (lock) {
            t.thread = worker;
        }
        worker.start();
    }

    /** Hands an ended transfer's outcome to the library the configured way. */
    private void report(Transfer t) {
        if (!HostConfig.workerDelivery()) {
            HostLoop.post(() -> deliver(t, false));
            return;
        }
        if (Thread.currentThread() == t.thread) {
            deliver(t, true);
            return;
        }
        Thread worker = new Thread(() -> deliver(t, true), "VeskConnect-report");
        worker.setDaemon(true);
        worker.start();
    }

    /**
     * Reports t once, unless it was cancelled. From a worker thread the library only queues the outcome for
     * its next frame, so the transfer counts as running until the native has returned: a new request still
     * cancels it first. A worker never reports a transfer someone waits for.
     */
    private void deliver(Transfer t, boolean fromWorker) {
        synchronized (deliverLock) {
            synchronized (lock) {
                if (t != current || t.cancelled || t.delivered || !t.done) return;
                if (fromWorker && t.waited) return;
                t.delivered = true;
                result = t.bytes;
                lastProgress = t.outcome == 1 ? 100 : t.progress;
                if (!fromWorker) finishState(t);
            }
            final int outcome = t.outcome;
            HostLoop.callNative("VeskConnect.onConnectionResult", () -> onConnectionResult(outcome));
            if (fromWorker) {
                synchronized (lock) {
                    if (current == t) finishState(t);
                }
            }
        }
    }

    private static void finishState(Transfer t) {
        current = null;
        status = t.outcome <= -2 ? t.outcome : 0;
        lock.notifyAll();
    }

    private void run(Transfer t) {
        int outcome = -1;
        byte[] bytes = null;
        File[] temps = new File[2];
        try {
            HttpURLConnection c = (HttpURLConnection) URI.create(t.url).toURL().openConnection();
            int timeout = HostConfig.connectionTimeoutMs();
            c.setConnectTimeout(timeout);
            c.setReadTimeout(timeout);
            c.setUseCaches(false);
            c.setInstanceFollowRedirects(false);
            c.setRequestMethod(t.method);
            synchronized (lock) {
                if (t.cancelled) return;
                t.connection = c;
            }
            if (t.kind == POST) {
                byte[] body = t.body.getBytes(StandardCharsets.UTF_8);
                c.setDoOutput(true);
                c.setFixedLengthStreamingMode(body.length);
                c.setRequestProperty("Content-Type", "text/plain; charset=utf-8");
                try (OutputStream out = c.getOutputStream()) {
                    out.write(body);
                }
            }
            int code = c.getResponseCode();
            if (code >= 200 && code < 300) {
                long length = c.getContentLengthLong();
                if (t.kind == DOWNLOAD)
                    outcome = download(t, c, length, temps);
                else {
                    bytes = readAll(t, c.getInputStream(), length);
                    outcome = bytes != null ? 1 : -1;
                }
            } else {
                c.disconnect();
            }
        } catch (IOException | IllegalArgumentException e) {
            outcome = -1;
            bytes = null;
        } finally {
            for (File f : temps)
                if (f != null) f.delete();
        }
        synchronized (lock) {
            if (t.cancelled) return;
            t.done = true;
            t.outcome = outcome;
            t.bytes = bytes;
            lock.notifyAll();
        }
        report(t);
    }

    /** Null when the reply was cut off or too large. */
    private static byte[] readAll(Transfer t, InputStream in, long length) throws IOException {
        ByteArrayOutputStream buffer = new ByteArrayOutputStream();
        byte[] chunk = new byte[16384];
        try (InputStream s = in) {
            int n;
            while ((n = s.read(chunk)) > 0) {
                buffer.write(chunk, 0, n);
                if (buffer.size() > MAX_REPLY) return null;
                progress(t, buffer.size(), length);
            }
        }
        if (length >= 0 && buffer.size() != length) return null;
        return buffer.toByteArray();
    }

    private static void progress(Transfer t, long done, long length) {
        if (length <= 0) return;
        synchronized (lock) {
            t.progress = (int) Math.min(99, done * 100 / length);
        }
    }

    /** 1, -1 for a transfer error, -2 for a file error. Temporary files go into temps for clean-up. */
    private static int download(Transfer t, HttpURLConnection c, long length, File[] temps) throws IOException {
        File cacheFile = placeIn(t.cachePath, HostConfig.cacheDir());
        File resourceFile = placeIn(t.resourcePath, HostConfig.resourceDir());
        if (cacheFile == null || resourceFile == null) {
            c.disconnect();
            return -2;
        }
        try {
            temps[0] = File.createTempFile(".dl-", ".part", resourceFile.getParentFile());
            temps[1] = File.createTempFile(".dl-", ".part", cacheFile.getParentFile());
        } catch (IOException e) {
            c.disconnect();
            return -2;
        }
        long done = 0;
        byte[] chunk = new byte[16384];
        try (InputStream in = c.getInputStream(); OutputStream out = new FileOutputStream(temps[0])) {
            int n;
            while ((n = in.read(chunk)) > 0) {
                try {
                    out.write(chunk, 0, n);
                } catch (IOException e) {
                    return -2;
                }
                done += n;
                progress(t, done, length);
            }
        }
        if (length >= 0 && done != length) return -1;
        try {
            Files.copy(temps[0].toPath(), temps[1].toPath(), StandardCopyOption.REPLACE_EXISTING);
            Files.move(temps[0].toPath(), resourceFile.toPath(), StandardCopyOption.REPLACE_EXISTING,
                StandardCopyOption.ATOMIC_MOVE);
            Files.move(temps[1].toPath(), cacheFile.toPath(), StandardCopyOption.REPLACE_EXISTING,
                StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            return -2;
        }
        return 1;
    }

    /** The file of path when it lies directly inside dir (both made canonical), else null. */
    private static File placeIn(String path, String dir) {
        if (path == null || dir == null || dir.isEmpty()) return null;
        try {
            File f = new File(path).getCanonicalFile();
            File d = new File(dir).getCanonicalFile();
            if (!d.isDirectory() || !d.equals(f.getParentFile())) return null;
            String name = f.getName();
            if (name.isEmpty() || name.startsWith(".")) return null;
            return f;
        } catch (IOException e) {
            return null;
        }
    }

    /** True for an http URL whose host is this machine, written as an address or "localhost". */
    static boolean isLocal(String url) {
        if (url == null) return false;
        try {
            URI u = URI.create(url);
            String scheme = u.getScheme();
            String host = u.getHost();
            if (scheme == null || host == null || !scheme.equalsIgnoreCase("http")) return false;
            if (host.equalsIgnoreCase("localhost") || host.equals("[::1]") || host.equals("::1")) return true;
            String[] parts = host.split("\\.", -1);
            if (parts.length != 4 || !parts[0].equals("127")) return false;
            for (String p : parts) {
                if (p.isEmpty() || p.length() > 3) return false;
                for (int i = 0; i < p.length(); ++i)
                    if (!Character.isDigit(p.charAt(i))) return false;
                if (Integer.parseInt(p) > 255) return false;
            }
            return true;
        } catch (IllegalArgumentException e) {
            return false;
        }
    }
}
