package vesk.server;

import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.RandomAccessFile;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.URLDecoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

/**
 * The loopback game server of the tests and the demo: listens on 127.0.0.1 only, decrypts and checks the
 * query of every request (hex of AES-256-CBC with the deployment key and IV, the query tag at its end),
 * answers pages from templates in its content folder, serves downloads from it, keeps a JSON log of what it
 * received, injects faults a test asks for, and stops by itself after a bounded time. See README.md.
 */
public final class VeskTestServer {
    private static final int MAX_LIFETIME_S = 3600;
    private static final int MAX_BODY = 1 << 20;

    private final Path content;
    private final Path logFile;
    private final Path faultFile;
    private final byte[] key;
    private final byte[] iv;
    private final String tag;
    private final long hangMs;
    private HttpServer server;
    private String base = "";

    private final Object lock = new Object();
    private final List<String> log = new ArrayList<>();
    private final ArrayDeque<String[]> faults = new ArrayDeque<>();
    private String faultStamp = "";
    private int seq = 0;

    private VeskTestServer(Path content, Path logFile, Path faultFile, Map<String, String> cipher, long hangMs) {
        this.content = content;
        this.logFile = logFile;
        this.faultFile = faultFile;
        this.key = cipher.getOrDefault("key", "").getBytes(StandardCharsets.US_ASCII);
        this.iv = cipher.getOrDefault("iv", "").getBytes(StandardCharsets.US_ASCII);
        this.tag = cipher.getOrDefault("query_tag", "");
        this.hangMs = hangMs;
    }

    public static void main(String[] args) throws Exception {
        Map<String, String> opt = new HashMap<>();
        for (int i = 0; i + 1 < args.length; i += 2) {
            if (!args[i].startsWith("--")) usage("unexpected " + args[i]);
            opt.put(args[i].substring(2), args[i + 1]);
        }
        if (args.length % 2 != 0) usage("an option lacks its value");
        if (!opt.containsKey("settings") || !opt.containsKey("content")) usage("--settings and --content are needed");
        Map<String, String> cipher = readIniSection(Path.of(opt.get("settings")), "cipher");
        if (cipher.getOrDefault("key", "").length() != 32 || cipher.getOrDefault("iv", "").length() != 16
            || cipher.getOrDefault("query_tag", "").isEmpty())
            usage("the settings file has no usable [cipher] key, iv and query_tag");
        int port = Integer.parseInt(opt.getOrDefault("port", "0"));
        int lifetime = Math.min(MAX_LIFETIME_S, Math.max(1, Integer.parseInt(opt.getOrDefault("lifetime", "300"))));
        long hang = Long.parseLong(opt.getOrDefault("hang-ms", "30000"));
        VeskTestServer s = new VeskTestServer(Path.of(opt.get("content")),
            opt.containsKey("log") ? Path.of(opt.get("log")) : null,
            opt.containsKey("faults") ? Path.of(opt.get("faults")) : null, cipher, hang);
        s.start(port, opt.get("port-file"));
        Thread.sleep(lifetime * 1000L);
        s.server.stop(0);
        System.exit(0);
    }

    private static void usage(String why) {
        System.err.println("vesk-test-server: " + why);
        System.err.println("usage: --settings deployment.ini --content DIR [--port N] [--port-file F] [--log F]"
            + " [--faults F] [--lifetime SECONDS] [--hang-ms MS]");
        System.exit(2);
    }

    private void start(int port, String portFile) throws IOException {
        // Small replies go out at once instead of waiting for the client's delayed acknowledgement.
        System.setProperty("sun.net.httpserver.nodelay", "true");
        server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), port), 64);
        ExecutorService pool = Executors.newCachedThreadPool(r -> {
            Thread t = new Thread(r, "vesk-server");
            t.setDaemon(true);
            return t;
        });
        server.setExecutor(pool);
        server.createContext("/", this::handle);
        server.start();
        int bound = server.getAddress().getPort();
        base = "http://127.0.0.1:" + bound + "/";
        writeLog();
        if (portFile != null) writeAtomically(Path.of(portFile), (bound + "\n").getBytes(StandardCharsets.US_ASCII));
        System.out.println("vesk-test-server listening on 127.0.0.1:" + bound);
        System.out.flush();
    }

    // ---- requests ---------------------------------------------------------------------------------------

    private void handle(HttpExchange ex) throws IOException {
        try {
            String path = ex.getRequestURI().getRawPath();
            String rawQuery = ex.getRequestURI().getRawQuery();
            byte[] body = readBody(ex.getRequestBody());
            if (path.startsWith("/_control/")) {
                control(ex, path.substring("/_control/".length()), body);
                return;
            }
            String page = path.startsWith("/") ? path.substring(1) : path;
            Map<String, Object> entry = new LinkedHashMap<>();
            entry.put("method", ex.getRequestMethod());
            entry.put("path", path);
            String queryError = null;
            Map<String, String> params = new LinkedHashMap<>();
            if (rawQuery != null) {
                String plain = decryptHex(rawQuery);
                if (plain == null)
                    queryError = "not hex of whole cipher blocks";
                else if (!plain.endsWith(tag))
                    queryError = "no query tag";
                else {
                    String query = plain.substring(0, plain.length() - tag.length());
                    entry.put("query", query);
                    params = parseQuery(query);
                    entry.put("params", params);
                }
            }
            if (body.length > 0) {
                String text = new String(body, StandardCharsets.UTF_8);
                String plain = decryptHex(text);
                entry.put("body", plain != null ? plain : text);
                entry.put("bodyEncrypted", plain != null);
            }
            String fault = nextFault(page);
            entry.put("fault", fault);
            if (queryError != null) {
                entry.put("rejected", queryError);
                record(entry, 400);
                send(ex, 400, "text/plain", ("refused: " + queryError).getBytes(StandardCharsets.UTF_8));
                return;
            }
            answer(ex, page, fault, params, entry);
        } finally {
            // Also ends a truncated or refused exchange (the connection is then closed).
            ex.close();
        }
    }

    private void answer(HttpExchange ex, String page, String fault, Map<String, String> params,
        Map<String, Object> entry) throws IOException {
        switch (fault) {
            case "refuse":
                record(entry, 0);
                // Closing without a response: the client sees the connection end with no reply.
                ex.getResponseBody().close();
                return;
            case "hang":
                record(entry, 0);
                try {
                    Thread.sleep(hangMs);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
                return;
            case "http500":
                record(entry, 500);
                send(ex, 500, "text/plain", "internal error".getBytes(StandardCharsets.UTF_8));
                return;
            case "garbage":
                record(entry, 200);
                send(ex, 200, "text/xml", "<<\u0001not xml&&".getBytes(StandardCharsets.UTF_8));
                return;
            case "empty":
                record(entry, 200);
                send(ex, 200, "text/xml", new byte[0]);
                return;
            case "code2":
            case "code3":
                record(entry, 200);
                String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><code>" + fault.charAt(4)
                    + "</code><message><ja>maintenance</ja><en>maintenance</en><fr>maintenance</fr>"
                    + "<it>maintenance</it></message><next_url>" + base + "maintenance.html</next_url></response>\n";
                send(ex, 200, "text/xml", xml.getBytes(StandardCharsets.UTF_8));
                return;
            default:
                break;
        }
        byte[] reply;
        String type;
        if (page.startsWith("files/")) {
            Path file = safeFile(page.substring("files/".length()));
            reply = file != null && Files.isRegularFile(file) ? Files.readAllBytes(file) : null;
            type = "application/octet-stream";
        } else {
            reply = template(page, ex.getRequestMethod(), params);
            type = "text/xml";
        }
        if (reply == null) {
            record(entry, 404);
            send(ex, 404, "text/plain", "no such page".getBytes(StandardCharsets.UTF_8));
            return;
        }
        if (fault.equals("truncate")) {
            record(entry, 200);
            ex.sendResponseHeaders(200, reply.length);
            OutputStream out = ex.getResponseBody();
            out.write(reply, 0, reply.length / 2);
            out.flush();
            // Closing short of the announced length ends the connection: the client's read fails.
            return;
        }
        record(entry, 200);
        send(ex, 200, type, reply);
    }

    private void control(HttpExchange ex, String what, byte[] body) throws IOException {
        switch (what) {
            case "faults":
                synchronized (lock) {
                    for (String line : new String(body, StandardCharsets.UTF_8).split("\n")) addFaultLine(line);
                }
                send(ex, 200, "text/plain", "ok\n".getBytes(StandardCharsets.UTF_8));
                return;
            case "log":
                send(ex, 200, "application/json", logText().getBytes(StandardCharsets.UTF_8));
                return;
            case "stop":
                send(ex, 200, "text/plain", "stopping\n".getBytes(StandardCharsets.UTF_8));
                new Thread(() -> {
                    server.stop(0);
                    System.exit(0);
                }).start();
                return;
            default:
                send(ex, 404, "text/plain", "no such control\n".getBytes(StandardCharsets.UTF_8));
        }
    }

    private static void send(HttpExchange ex, int status, String type, byte[] data) throws IOException {
        ex.getResponseHeaders().set("Content-Type", type);
        ex.sendResponseHeaders(status, data.length == 0 ? -1 : data.length);
        try (OutputStream out = ex.getResponseBody()) {
            out.write(data);
        }
    }

    private static byte[] readBody(InputStream in) throws IOException {
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        byte[] chunk = new byte[8192];
        int n;
        while ((n = in.read(chunk)) > 0) {
            b.write(chunk, 0, n);
            if (b.size() > MAX_BODY) throw new IOException("body too large");
        }
        return b.toByteArray();
    }

    // ---- content ----------------------------------------------------------------------------------------

    /** The reply template of a page, filled in, or null when the content folder has none. */
    private byte[] template(String page, String method, Map<String, String> params) throws IOException {
        if (page.isEmpty() || page.contains("/") || page.startsWith(".")) return null;
        Path dir = content.resolve("replies");
        Path file = dir.resolve(page + "." + method.toLowerCase() + ".xml");
        if (!Files.isRegularFile(file)) file = dir.resolve(page + ".xml");
        if (!Files.isRegularFile(file)) return null;
        String text = new String(Files.readAllBytes(file), StandardCharsets.UTF_8);
        Matcher m = Pattern.compile("\\$\\{(base|port|param:[A-Za-z0-9_]+)\\}").matcher(text);
        StringBuilder out = new StringBuilder();
        while (m.find()) {
            String name = m.group(1);
            String value;
            if (name.equals("base"))
                value = base;
            else if (name.equals("port"))
                value = String.valueOf(server.getAddress().getPort());
            else
                value = xmlEscape(params.getOrDefault(name.substring(6), ""));
            m.appendReplacement(out, Matcher.quoteReplacement(value));
        }
        m.appendTail(out);
        return out.toString().getBytes(StandardCharsets.UTF_8);
    }

    /** A file below content/files, or null for a path that would leave it. */
    private Path safeFile(String rel) {
        if (rel.isEmpty()) return null;
        for (String part : rel.split("/", -1))
            if (part.isEmpty() || part.equals(".") || part.equals("..") || part.contains("\\")) return null;
        Path root = content.resolve("files").normalize();
        Path p = root.resolve(rel).normalize();
        return p.startsWith(root) ? p : null;
    }

    // ---- faults -----------------------------------------------------------------------------------------

    /** The fault for this request: the first queued line whose page matches, used up by one; else "none". */
    private String nextFault(String page) {
        synchronized (lock) {
            reloadFaults();
            for (String[] f : faults) {
                if (!f[0].equals("*") && !f[0].equals(page)) continue;
                int left = Integer.parseInt(f[2]);
                if (left > 0) {
                    if (left == 1)
                        faults.remove(f);
                    else
                        f[2] = String.valueOf(left - 1);
                }
                return f[1];
            }
            return "none";
        }
    }

    private static final List<String> FAULTS = List.of(
        "none", "refuse", "hang", "http500", "garbage", "empty", "code2", "code3", "truncate");

    private void addFaultLine(String line) {
        String t = line.trim();
        if (t.isEmpty() || t.startsWith("#")) return;
        String[] p = t.split("\\s+");
        if (p.length < 2 || !FAULTS.contains(p[1])) {
            System.err.println("vesk-test-server: fault line ignored: " + t);
            return;
        }
        int times = 0;
        if (p.length > 2) {
            try {
                times = Math.max(0, Integer.parseInt(p[2]));
            } catch (NumberFormatException e) {
                System.err.println("vesk-test-server: fault line ignored: " + t);
                return;
            }
        }
        faults.add(new String[] {p[0], p[1], String.valueOf(times)});
    }

    /** A fault file that changed since it was last read (or was replaced by a rename) replaces the queue. */
    private void reloadFaults() {
        if (faultFile == null) return;
        String stamp = "";
        try {
            BasicFileAttributes a = Files.readAttributes(faultFile, BasicFileAttributes.class);
            stamp = a.fileKey() + "/" + a.lastModifiedTime().toMillis() + "/" + a.size();
        } catch (IOException e) {
            stamp = "";
        }
        if (stamp.equals(faultStamp)) return;
        faultStamp = stamp;
        faults.clear();
        if (stamp.isEmpty()) return;
        try {
            for (String line : Files.readAllLines(faultFile, StandardCharsets.UTF_8)) addFaultLine(line);
        } catch (IOException e) {
            System.err.println("vesk-test-server: cannot read the fault file");
        }
    }

    // ---- cipher -----------------------------------------------------------------------------------------

    /** The plaintext up to its first zero byte, or null for text that is not lowercase hex of whole blocks. */
    private String decryptHex(String hex) {
        if (hex.isEmpty() || hex.length() % 32 != 0 || !hex.matches("[0-9a-f]+")) return null;
        byte[] data = new byte[hex.length() / 2];
        for (int i = 0; i < data.length; ++i) data[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
        try {
            Cipher c = Cipher.getInstance("AES/CBC/NoPadding");
            c.init(Cipher.DECRYPT_MODE, new SecretKeySpec(key, "AES"), new IvParameterSpec(iv));
            byte[] plain = c.doFinal(data);
            int n = 0;
            while (n < plain.length && plain[n] != 0) ++n;
            return new String(plain, 0, n, StandardCharsets.UTF_8);
        } catch (Exception e) {
            return null;
        }
    }

    private static Map<String, String> parseQuery(String query) {
        Map<String, String> out = new LinkedHashMap<>();
        if (query.isEmpty()) return out;
        for (String pair : query.split("&", -1)) {
            int eq = pair.indexOf('=');
            String k = eq < 0 ? pair : pair.substring(0, eq);
            String v = eq < 0 ? "" : pair.substring(eq + 1);
            try {
                out.put(URLDecoder.decode(k, StandardCharsets.UTF_8), URLDecoder.decode(v, StandardCharsets.UTF_8));
            } catch (IllegalArgumentException e) {
                out.put(k, v);
            }
        }
        return out;
    }

    // ---- log --------------------------------------------------------------------------------------------

    private void record(Map<String, Object> entry, int status) {
        synchronized (lock) {
            entry.put("seq", ++seq);
            entry.put("status", status);
            String line = json(entry);
            log.add(line);
            appendLog(line);
        }
    }

    private String logText() {
        synchronized (lock) {
            return "[" + String.join(",\n", log) + "]\n";
        }
    }

    /** The log file is a JSON array at all times: each entry replaces the closing bracket. */
    private void writeLog() {
        if (logFile == null) return;
        try {
            writeAtomically(logFile, logText().getBytes(StandardCharsets.UTF_8));
        } catch (IOException e) {
            System.err.println("vesk-test-server: cannot write the log");
        }
    }

    private void appendLog(String line) {
        if (logFile == null) return;
        try (RandomAccessFile f = new RandomAccessFile(logFile.toFile(), "rw")) {
            long end = f.length();
            // "]\n" closes the array; the first entry follows "[" directly.
            String text = (log.size() == 1 ? "" : ",\n") + line + "]\n";
            f.seek(Math.max(1, end - 2));
            f.write(text.getBytes(StandardCharsets.UTF_8));
        } catch (IOException e) {
            System.err.println("vesk-test-server: cannot write the log");
        }
    }

    private static void writeAtomically(Path file, byte[] data) throws IOException {
        Path dir = file.toAbsolutePath().getParent();
        Path tmp = Files.createTempFile(dir, ".vesk-server-", ".tmp");
        Files.write(tmp, data);
        Files.move(tmp, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
    }

    @SuppressWarnings("unchecked")
    private static String json(Object v) {
        if (v == null) return "null";
        if (v instanceof Boolean || v instanceof Integer) return v.toString();
        if (v instanceof Map) {
            StringBuilder b = new StringBuilder("{");
            boolean first = true;
            for (Map.Entry<String, Object> e : ((Map<String, Object>) v).entrySet()) {
                if (!first) b.append(',');
                first = false;
                b.append(json(e.getKey())).append(':').append(json(e.getValue()));
            }
            return b.append('}').toString();
        }
        String s = v.toString();
        StringBuilder b = new StringBuilder("\"");
        for (int i = 0; i < s.length(); ++i) {
            char c = s.charAt(i);
            if (c == '"' || c == '\\')
                b.append('\\').append(c);
            else if (c < 0x20)
                b.append(String.format("\\u%04x", (int) c));
            else
                b.append(c);
        }
        return b.append('"').toString();
    }

    private static String xmlEscape(String s) {
        return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;");
    }

    // ---- settings ---------------------------------------------------------------------------------------

    /** Keys of one section of an INI file (";" and "#" start comments). */
    static Map<String, String> readIniSection(Path file, String section) throws IOException {
        Map<String, String> out = new HashMap<>();
        String current = "";
        for (String raw : Files.readAllLines(file, StandardCharsets.UTF_8)) {
            String line = raw.trim();
            if (line.isEmpty() || line.startsWith(";") || line.startsWith("#")) continue;
            if (line.startsWith("[") && line.endsWith("]")) {
                current = line.substring(1, line.length() - 1).trim();
                continue;
            }
            int eq = line.indexOf('=');
            if (eq < 0 || !current.equals(section)) continue;
            out.putIfAbsent(line.substring(0, eq).trim(), line.substring(eq + 1).trim());
        }
        return out;
    }
}
