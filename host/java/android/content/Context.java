package android.content;

/**
 * The one platform type the library's host signatures name: the activity is passed where a Context is
 * expected.
 */
public class Context {
    public Context() {}
}
