// One source for the three areas of the link-check test; each is compiled with its own AREA_x.
int areaA();
int areaB();

#if defined(AREA_A)
int areaA() {
    return 1;
}
#elif defined(AREA_B)
int areaB() {
    return areaA() + 1;
}
#elif defined(AREA_C)
int areaC() {
    int n = 0;
#ifdef USES_B
    n += areaB();
#endif
#ifdef USES_A
    n += areaA();
#endif
    return n;
}
#endif
