"""What the app sides of the benchmarks share: calls into a benchmark's page
script in the app's page, and the service the app is pointed at."""

CALL = """
const [script, name, argument, done] = arguments;
globalThis[script][name](argument).then(
  (value) => done({ value: value ?? null }),
  (error) => done({ error: String((error && error.stack) || error) }));
"""


class Service:
    """The service by its origin, as AppPages takes it."""

    def __init__(self, origin):
        self.origin = origin


def page_call(driver, script, name, argument):
    """Runs `name` of the page script published as `script` and answers what
    its promise gives."""
    answer = driver.async_script(CALL, script, name, argument)
    if "error" in answer:
        raise RuntimeError(f"{name} failed in the app's page: {answer['error']}")
    return answer["value"]
