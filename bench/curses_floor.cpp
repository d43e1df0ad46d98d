// The floor of the door's peak memory: a minimal ncursesw program that fills an 80 x 25
// screen in colour with line-drawing glyphs and waits for "q".
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  start_color();
  init_pair(1, COLOR_CYAN, COLOR_BLUE);
  attron(COLOR_PAIR(1));
  for (int row = 0; row < 24; ++row) {
    mvhline(row, 0, ACS_HLINE, 80);
    mvprintw(row, 2, " row %d ", row);
  }
  attroff(COLOR_PAIR(1));
  mvaddstr(24, 0, "ready");
  refresh();
  while (getch() != 'q') {
  }
  endwin();
  return 0;
}
