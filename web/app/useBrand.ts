import { useEffect, useState } from 'preact/hooks';
import { apiBase, discardBody, hostFetch } from '../core/api';

/** The look the service announces for its sign-in pages. */
export interface Brand {
  /** A CSS colour. */
  colour: string;
  displayName: string;
  /** The organisation label, when the brand offers the organisation sign-up link. */
  label?: string;
}

let pending: Promise<Brand | null> | undefined;

function isBrand(value: unknown): value is Brand {
  const brand = value as Partial<Brand> | null;
  return (
    typeof brand === 'object' &&
    brand !== null &&
    typeof brand.colour === 'string' &&
    typeof brand.displayName === 'string' &&
    (brand.label === undefined || typeof brand.label === 'string')
  );
}

async function fetchBrand(): Promise<Brand | null> {
  try {
    const response = await hostFetch(`${apiBase()}/api/brand`, {
      method: 'GET',
      headers: { accept: 'application/json' },
      credentials: 'same-origin',
    });
    if (!response.ok) {
      discardBody(response);
      return null;
    }
    const body = (await response.json()) as { brand?: unknown } | null;
    return isBrand(body?.brand) ? body.brand : null;
  } catch {
    return null;
  }
}

/** The service's brand, asked for once per page; null until it is known, and when there is none. */
export function loadBrand(): Promise<Brand | null> {
  pending ??= fetchBrand();
  return pending;
}

/** The brand, or null: without one, while it loads, and when asking failed. */
export function useBrand(): Brand | null {
  const [brand, setBrand] = useState<Brand | null>(null);
  useEffect(() => {
    let live = true;
    void loadBrand().then((value) => live && setBrand(value));
    return () => {
      live = false;
    };
  }, []);
  return brand;
}
