// What a child `orvella` gets: folders of its own under `root`, no colour,
// and, in a sanitizer build, the sanitizers' settings (the client transport
// hands a child only a few variables of its own).
import { join } from 'node:path';

export function childEnvironment(root, extra = {}) {
  return {
    HOME: join(root, 'home'),
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_STATE_HOME: join(root, 'state'),
    TMPDIR: root,
    NO_COLOR: '1',
    ...Object.fromEntries(['ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS']
      .filter((name) => process.env[name] !== undefined)
      .map((name) => [name, process.env[name]])),
    ...extra,
  };
}
