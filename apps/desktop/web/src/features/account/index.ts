export { AccountButton } from './AccountButton';
export { SignInSheet } from './SignInSheet';
