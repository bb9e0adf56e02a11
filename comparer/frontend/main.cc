#include "comparer/frontend/comparer_run.h"

int main(int argc, char** argv) {
  korven::prepareProcess();
  return korven::runComparer(argc - 1, argv + 1, korven::systemDisk());
}
