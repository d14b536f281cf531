#include "app/VantrelApplication.h"

int main(int argc, char** argv) { return vantrel::runVantrel(argc, argv); }
