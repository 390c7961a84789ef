// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../core/api';
import { errorMessage } from '../core/errors';
import { button, click, mount, pageText, unmountAll, until } from '../ui/testing';
import { LazyScreen } from './LazyScreen';
import { screenLoaders } from './screens';

vi.mock('./screens', () => ({ screenLoaders: { '/health': vi.fn() } }));
const loadHealth = vi.mocked(screenLoaders['/health']);

afterEach(unmountAll);

describe('LazyScreen', () => {
  it('asks for a module that failed again on "Try again", without reloading the page', async () => {
    const reload = vi.fn();
    vi.stubGlobal('location', { ...location, reload });
    loadHealth
      .mockRejectedValueOnce(new ApiError(0, 'offline'))
      .mockResolvedValueOnce(() => <p>The health screen</p>);
    const page = await mount(<LazyScreen path="/health" />);
    await until(() => pageText(page).includes(errorMessage(new ApiError(0, 'offline'))));
    await click(button(page, 'Try again'));
    await until(() => pageText(page).includes('The health screen'));
    expect(loadHealth).toHaveBeenCalledTimes(2);
    expect(reload).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });
});
