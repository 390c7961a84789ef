import { Component, h, type FunctionComponent } from 'preact';

/**
 * A component that draws again only when one of its props changed (compared
 * with ===), as rows of a long list need: pass handlers that stay the same.
 */
export function memo<P extends object>(draw: FunctionComponent<P>) {
  return class Memo extends Component<P> {
    static override displayName = `memo(${draw.displayName ?? draw.name})`;
    override shouldComponentUpdate(next: Readonly<P>) {
      const before = this.props as Record<string, unknown>;
      const after = next as Record<string, unknown>;
      for (const key in after) if (before[key] !== after[key]) return true;
      for (const key in before) if (!(key in after)) return true;
      return false;
    }
    override render() {
      return h(draw, this.props);
    }
  };
}
