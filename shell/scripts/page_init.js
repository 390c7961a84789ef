// Runs at the start of every page of the app, before the page's own scripts.
// Native code delivers events by calling dispatch(); the page's event module
// registers its handlers here.
(() => {
  if (window.__tessalockEvents) return;
  const handlers = new Map();
  let nextId = 1;
  const events = {
    listen(event, handler) {
      const id = nextId++;
      if (!handlers.has(event)) handlers.set(event, new Map());
      handlers.get(event).set(id, handler);
      return id;
    },
    unlisten(event, id) {
      handlers.get(event)?.delete(id);
    },
    dispatch(event, payload) {
      for (const handler of [...(handlers.get(event)?.values() ?? [])]) {
        try {
          handler({ event, payload });
        } catch (error) {
          console.error(error);
        }
      }
    },
  };
  Object.defineProperty(window, '__tessalockEvents', { value: Object.freeze(events) });
})();
