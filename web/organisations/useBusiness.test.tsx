// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { BusinessState, BusinessValue } from '../pageKit/businessState';
import type { Session } from '../core/account';
import { ApiError, type ServiceClient } from '../core/api';
import { errorMessage } from '../core/errors';
import { normalisePolicy, type LoadedTenant } from '../core/organisations';
import { mount, unmountAll, until } from '../ui/testing';
import type { VaultClient } from '../core/vault';
import { sealPendingGrants } from './sealPendingGrants';
import { useBusiness } from './useBusiness';

afterEach(unmountAll);

const session = { me: { id: 'u1' } } as unknown as Session;
const other = { me: { id: 'u2' } } as unknown as Session;

let seen: BusinessValue;
function Probe(props: {
  session: Session | null;
  tick: number;
  load(s: Session): Promise<BusinessState>;
  passwords?: () => Promise<VaultClient>;
  seal?: (state: BusinessState, client: VaultClient) => Promise<unknown>;
}) {
  seen = useBusiness(
    props.session,
    props.passwords ?? (() => Promise.reject(new Error('locked'))),
    props.tick,
    props.load,
    props.seal,
  );
  return null;
}

const withPolicy = (clipClearSeconds: number): BusinessState => ({
  policy: { policy: normalisePolicy({ clipClearSeconds }), source: 'server' },
});

describe('useBusiness', () => {
  it('loads once per session and again on each policy notice', async () => {
    let version = 20;
    const load = vi.fn(async () => withPolicy(version));
    const page = await mount(<Probe session={session} tick={0} load={load} />);
    await until(() => seen.business !== null);
    expect(seen.policy.clipClearSeconds).toBe(20);
    expect(seen.businessReady).toBe(seen.business);

    version = 10;
    const { render } = await import('preact');
    render(<Probe session={session} tick={1} load={load} />, page);
    await until(() => seen.policy.clipClearSeconds === 10);
    expect(load).toHaveBeenCalledTimes(2);
    expect(seen.businessReady?.policy).toEqual(withPolicy(20).policy);
  });

  it('never lets an older load replace the answer of a newer one', async () => {
    const answers: ((state: BusinessState) => void)[] = [];
    const load = () => new Promise<BusinessState>((resolve) => answers.push(resolve));
    const page = await mount(<Probe session={session} tick={0} load={load} />);
    const { render } = await import('preact');
    render(<Probe session={session} tick={1} load={load} />, page);
    await until(() => answers.length === 2);

    answers[1]!(withPolicy(10));
    await until(() => seen.policy.clipClearSeconds === 10);
    answers[0]!(withPolicy(30));
    await until(() => seen.businessReady !== null);
    expect(seen.businessReady?.policy).toEqual(withPolicy(30).policy);
    expect(seen.policy.clipClearSeconds).toBe(10);

    // A state the screens set stands against a load that was already under way.
    render(<Probe session={session} tick={2} load={load} />, page);
    await until(() => answers.length === 3);
    seen.setBusiness(withPolicy(20));
    answers[2]!(withPolicy(40));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen.policy.clipClearSeconds).toBe(20);
  });

  it('keeps the default policy outside an organisation and after a failure', async () => {
    await mount(
      <Probe session={session} tick={0} load={() => Promise.reject(new Error('offline'))} />,
    );
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen.business).toBeNull();
    expect(seen.businessReady).toBeNull();
    expect(seen.policy).toEqual(normalisePolicy(undefined));
  });

  it('says why a load failed until a reload answers', async () => {
    let fails = true;
    const load = vi.fn(async () => {
      if (fails) throw new ApiError(0, 'offline');
      return withPolicy(15);
    });
    await mount(<Probe session={session} tick={0} load={load} />);
    await until(() => seen.businessProblem !== null);
    expect(seen.businessProblem).toBe(errorMessage(new ApiError(0, 'offline')));
    fails = false;
    seen.reloadBusiness();
    await until(() => seen.business !== null);
    expect(seen.businessProblem).toBeNull();
    expect(seen.businessReady).toBe(seen.business);
    expect(seen.policy.clipClearSeconds).toBe(15);
  });

  it.each([
    ['the first load answers', async () => withPolicy(10), 10],
    ['the first load fails', async () => Promise.reject(new Error('offline')), 30],
  ])('gives the policy to follow once %s', async (_, answer, seconds) => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await mount(<Probe session={session} tick={0} load={() => held.then(answer)} />);
    let settled: number | null = null;
    void seen.settledPolicy().then((policy) => (settled = policy.clipClearSeconds));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(settled).toBeNull();
    release();
    await until(() => settled !== null);
    expect(settled).toBe(seconds);
  });

  it('gives the newest policy once the first load has ended', async () => {
    let version = 20;
    const page = await mount(
      <Probe session={session} tick={0} load={async () => withPolicy(version)} />,
    );
    expect((await seen.settledPolicy()).clipClearSeconds).toBe(20);
    version = 10;
    const { render } = await import('preact');
    render(<Probe session={session} tick={1} load={async () => withPolicy(version)} />, page);
    await until(() => seen.policy.clipClearSeconds === 10);
    expect((await seen.settledPolicy()).clipClearSeconds).toBe(10);
  });

  it('drops a state set after the session changed', async () => {
    const load = vi.fn(async () => withPolicy(20));
    const page = await mount(<Probe session={session} tick={0} load={load} />);
    await until(() => seen.business !== null);
    const stale = seen.setBusiness;
    const { render } = await import('preact');
    render(<Probe session={other} tick={0} load={() => new Promise(() => {})} />, page);
    await until(() => seen.business === null);
    stale(withPolicy(99));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen.business).toBeNull();
  });

  it('seals pending group grants once after the first load in an organisation, ignoring failures', async () => {
    const client = { folders: [] } as unknown as VaultClient;
    const seal = vi.fn(async () => {
      throw new Error('offline');
    });
    const inOrganisation = { ...withPolicy(20), tenant: { tenantId: 't' } };
    const page = await mount(
      <Probe
        session={session}
        tick={0}
        load={async () => inOrganisation}
        passwords={async () => client}
        seal={seal}
      />,
    );
    await until(() => seal.mock.calls.length === 1);
    expect(seal).toHaveBeenCalledWith(inOrganisation, client);
    const { render } = await import('preact');
    render(
      <Probe
        session={session}
        tick={1}
        load={async () => inOrganisation}
        passwords={async () => client}
        seal={seal}
      />,
      page,
    );
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seal).toHaveBeenCalledTimes(1);
    expect(seen.business).toEqual(inOrganisation);

    const outside = vi.fn(async () => 0);
    render(
      <Probe
        session={other}
        tick={0}
        load={async () => withPolicy(20)}
        passwords={async () => client}
        seal={outside}
      />,
      page,
    );
    await until(() => seen.businessReady !== null);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(outside).not.toHaveBeenCalled();
  });
});

describe('sealPendingGrants', () => {
  it('seals only folders the client holds with a key', async () => {
    const posted: unknown[] = [];
    const http = {
      get: async () => [
        { folderId: 'locked', keyVersion: 1, userId: 'u', groupId: 'g' },
        { folderId: 'missing', keyVersion: 1, userId: 'u', groupId: 'g' },
      ],
      post: async (_: string, body: unknown) => posted.push(body),
    } as unknown as ServiceClient;
    const client = { folders: [{ id: 'locked', key: null, keyVersion: 1 }] };
    const tenant = { keyChanged: false } as unknown as LoadedTenant;
    expect(await sealPendingGrants(http, { tenant }, client)).toBe(0);
    expect(posted).toEqual([]);
  });
});
