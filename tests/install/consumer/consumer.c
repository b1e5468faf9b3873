/*
 * consumer.c - a caller built against an installed ZORVEL: the version tag,
 * and a token taken and released.
 */
#include <stdio.h>
#include <string.h>
#include <zorvel2.h>

int main(void) {
  int token = 0;
  printf("version %s\n", zr_version());
  if (!zr_init("", "", "", &token)) {
    fprintf(stderr, "zr_init failed: %s (status %d)\n", zr_qerr(), zr_qern());
    return 1;
  }
  printf("token %d: %s\n", token, zr_qerr());
  zr_exit();
  return strcmp(zr_version(), "zrl3B3intel_nt") == 0 ? 0 : 1;
}
