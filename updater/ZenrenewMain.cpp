// Entry of the element-set updater.
#include "host/Host.h"

int main() {
  EndProgram(0);
}
