import { hostOrigin } from '../core/api';

/**
 * The address of the organisation sign-up page for a brand's label. Its base
 * is the build setting VITE_ORGANISATION_SIGNUP_URL, else the service origin.
 */
export function organisationSignupUrl(
  label: string,
  base: string = import.meta.env.VITE_ORGANISATION_SIGNUP_URL || hostOrigin(),
): string {
  return `${base.replace(/\/+$/, '')}/#/signup?r=${encodeURIComponent(label)}`;
}
