// Holds a table open for exclusive use until its standard input closes: the other process of
// the two-process lock test.
#include <cstdio>
#include <fstream>

#include "tables/table/table.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lock_holder TABLE READY_FILE\n");
    return 2;
  }
  importador::Table table("ibdTeste", {});
  table.TableName = argv[1];
  try {
    table.Open({.Exclusive = true});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::ofstream(argv[2]) << "ready\n";
  while (std::getchar() != EOF) {
  }
  return 0;
}
