// The address sanitizer's defaults for the fuzz targets.  A freed block is
// held back (poisoned) for the next 16 MB of frees, not 256: a run frees
// some ten kilobytes, so a use after free stays caught for about a thousand
// runs after the free, while the blocks handed out stay in the cache instead
// of walking through a quarter of a gigabyte of pages (a fifth of a run's
// time).  ASAN_OPTIONS still overrides it.
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=16"; }
