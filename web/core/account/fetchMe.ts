import { ApiError, type ServiceClient } from '../api';
import type { AccountInfo } from './types';

/** The signed-in account, or null when nobody is signed in. */
export async function fetchMe(http: ServiceClient): Promise<AccountInfo | null> {
  try {
    return await http.get<AccountInfo>('/api/me');
  } catch (failure) {
    if (failure instanceof ApiError && failure.status === 401) return null;
    throw failure;
  }
}
