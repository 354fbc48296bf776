package jp.co.kelmo.velloway;

import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.image.BufferedImage;

/** Static host services: the glyph rasteriser and the end request. */
public class JNIActivity {
    private static final Object fontLock = new Object();
    private static Font font = null;
    private static int fontCell = 0;

    public static void endActivityRequest() { HostRecorder.record("endActivityRequest"); }

    /**
     * One character's bitmap at a cell of size x size pixels: {w, h, yOffset, w*h ARGB pixels row by row, top
     * first}, with w and h never above size; null when there is no glyph. In the fixed mode every character
     * is a white block inset by one transparent pixel: size/2 wide for codes below 256 (size wide otherwise),
     * 3/4 of size high, its top size/8 below the line's top. The short mode answers the fixed glyph without its
     * last pixel, an array shorter than its own sizes say.
     */
    public static int[] getFontDrawData(String text, int size) {
        HostRecorder.record("getFontDrawData", text, size);
        if (text == null || text.isEmpty() || size <= 0 || size > 1024) return null;
        switch (HostConfig.glyphMode()) {
            case HostConfig.GLYPH_FIXED:
                return fixedGlyph(text.codePointAt(0), size);
            case HostConfig.GLYPH_NONE:
                return null;
            case HostConfig.GLYPH_SHORT: {
                int[] full = fixedGlyph(text.codePointAt(0), size);
                return java.util.Arrays.copyOf(full, full.length - 1);
            }
            default:
                return fontGlyph(text, size);
        }
    }

    static int[] fixedGlyph(int code, int size) {
        int w = Math.max(1, code < 256 ? size / 2 : size);
        int h = Math.max(1, size * 3 / 4);
        int[] out = new int[3 + w * h];
        out[0] = w;
        out[1] = h;
        out[2] = size / 8;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                boolean edge = (w > 2 && (x == 0 || x == w - 1)) || (h > 2 && (y == 0 || y == h - 1));
                out[3 + y * w + x] = edge ? 0x00FFFFFF : 0xFFFFFFFF;
            }
        }
        return out;
    }

    private static Font fontFor(int size) {
        synchronized (fontLock) {
            if (font != null && fontCell == size) return font;
            BufferedImage probe = new BufferedImage(1, 1, BufferedImage.TYPE_INT_ARGB);
            Graphics2D g = probe.createGraphics();
            // The largest face whose line (ascent + descent) fits the cell.
            float points = size;
            Font f = new Font(Font.SANS_SERIF, Font.PLAIN, 1).deriveFont(points);
            for (int i = 0; i < 64; ++i) {
                FontMetrics fm = g.getFontMetrics(f);
                int line = fm.getAscent() + fm.getDescent();
                if (line <= size) break;
                points = Math.max(1.0f, points * size / (line + 1));
                f = f.deriveFont(points);
            }
            g.dispose();
            font = f;
            fontCell = size;
            return font;
        }
    }

    private static int[] fontGlyph(String text, int size) {
        Font f = fontFor(size);
        if (f.canDisplayUpTo(text) != -1) return null;
        BufferedImage img = new BufferedImage(size, size, BufferedImage.TYPE_INT_ARGB);
        Graphics2D g = img.createGraphics();
        g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
        g.setFont(f);
        g.setColor(java.awt.Color.WHITE);
        FontMetrics fm = g.getFontMetrics();
        g.drawString(text, 0, fm.getAscent());
        g.dispose();
        int w = Math.min(size, Math.max(1, fm.stringWidth(text)));
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if ((img.getRGB(x, y) >>> 24) != 0) {
                    if (top < 0) top = y;
                    bottom = y;
                    if (x >= w) w = x + 1;
                }
            }
        }
        if (top < 0) return new int[] {w, 0, 0};
        int h = bottom - top + 1;
        int[] out = new int[3 + w * h];
        out[0] = w;
        out[1] = h;
        out[2] = top;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int alpha = img.getRGB(x, top + y) >>> 24;
                out[3 + y * w + x] = (alpha << 24) | 0x00FFFFFF;
            }
        }
        return out;
    }
}
