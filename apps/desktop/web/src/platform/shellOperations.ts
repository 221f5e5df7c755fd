// The shell's own operations that the page calls by name through its port
// (the menus go through the bridge's menu calls). Written by the build
// (apps/desktop/native/contract) from the shell's table: change that, not
// this file.

export type ShellOperation =
  | 'window.close'
  | 'window.minimize'
  | 'window.toggleMaximize'
  | 'window.startDragging'
  | 'window.setTheme'
  | 'window.theme'
  | 'window.isMaximized'
  | 'window.innerSize'
  | 'window.title'
  | 'window.markKeys'
  | 'window.reloadedAfterStop'
  | 'dialog.message'
  | 'dialog.open'
  | 'dialog.save'
  | 'preview.open'
  | 'preview.draw'
  | 'preview.close';
